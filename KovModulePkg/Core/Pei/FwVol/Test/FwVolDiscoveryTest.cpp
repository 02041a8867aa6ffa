/** @file
  Volumes announced through FV info PPIs, in known and not yet known
  formats, and volumes opened from firmware-volume image files, with the
  PPIs and HOBs that publish them.
**/

#include "FwVolFixture.h"

#include <Library/BaseMemoryLib.h>
#include <Library/HobLib.h>
#include <Ppi/FirmwareVolumeInfo.h>

#include <cstring>

namespace Kov::Test {
namespace {

// Exercises volume discovery through PPI notifications and checks the resulting volume table,
// pending count and HOBs. SetUp registers the notification list first, so an Announce call takes
// effect before it returns and the tests can check the private data right after it. Volumes are
// built from short text descriptions. The last two tests add the outer volume directly, edit the
// inner volume's header in place and then call ProcessFvFile themselves, to reach cases that an
// unedited image does not give.
constexpr const char  *kInnerBody = "file gThird peim\n  raw-hex 33\nend\n";

class FwVolDiscoveryTest : public FwVolFixture {
protected:
  void
  SetUp (
    ) override
  {
    FwVolFixture::SetUp ();
    ASSERT_EQ (PeiNotifyPpi (Services (), gPeiFvInfoNotifyList), EFI_SUCCESS);
  }

  void
  Announce (
    UINT8           *Volume,
    const EFI_GUID  &Format,
    BOOLEAN         Second = FALSE,
    UINT32          Authentication = 0
    )
  {
    // One structure serves both kinds of announcement, because the second form only appends the
    // authentication status to the first. Under the plain GUID that value is present in memory but
    // not part of the interface.
    auto  *Info = new EFI_PEI_FIRMWARE_VOLUME_INFO2_PPI{ Format, Volume, 0x4000, nullptr, nullptr, Authentication };
    auto  *Descriptor = new EFI_PEI_PPI_DESCRIPTOR{
      EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
      const_cast<EFI_GUID *>(Second ? &gEfiPeiFirmwareVolumeInfo2PpiGuid : &gEfiPeiFirmwareVolumeInfoPpiGuid),
      Info
    };

    // Recorded before the installation, so that TearDown frees both objects even when the
    // assertion below fails. They live on the heap because the PPI database goes on pointing to
    // them after this call.
    Announcements.emplace_back (Info, Descriptor);
    ASSERT_EQ (PeiInstallPpi (Services (), Descriptor), EFI_SUCCESS);
  }

  void
  TearDown (
    ) override
  {
    for (auto &[Info, Descriptor] : Announcements) {
      delete Info;
      delete Descriptor;
    }

    FwVolFixture::TearDown ();
  }

  UINTN
  HobCount (
    UINT16  Type
    )
  {
    UINTN  Count = 0;
    UINT8  *Hob  = (UINT8 *)Phit ();

    while ((Hob = (UINT8 *)NextHobOfType (Type, Hob)) != nullptr) {
      Count++;
      // NextHobOfType may return the very HOB it is given, so the loop must step over each match
      // or it would find the same one forever.
      Hob += ((EFI_HOB_GENERIC_HEADER *)Hob)->HobLength;
    }

    return Count;
  }

  std::vector<std::pair<EFI_PEI_FIRMWARE_VOLUME_INFO2_PPI *, EFI_PEI_PPI_DESCRIPTOR *>>  Announcements;
};

TEST_F (FwVolDiscoveryTest, AnnouncedVolumeIsAddedOnceAndKeepsItsLatestAuthentication)
{
  UINT8  *Volume = PlaceVolume (BuildVolumeBytes (kInnerBody));

  Announce (Volume, gEfiFirmwareFileSystem2Guid);
  ASSERT_EQ (Private.FvCount, 1U);
  EXPECT_EQ (Private.Fv[0].FvHandle, Volume);
  EXPECT_EQ (Private.Fv[0].VolumePpi, PpiOf (0));

  Announce (Volume, gEfiFirmwareFileSystem2Guid, TRUE, EFI_AUTH_STATUS_IMAGE_SIGNED);
  // The failed status travels under the plain GUID, which does not carry it, so the signed status
  // from the second form must survive.
  Announce (Volume, gEfiFirmwareFileSystem2Guid, FALSE, EFI_AUTH_STATUS_TEST_FAILED);
  EXPECT_EQ (Private.FvCount, 1U);
  EXPECT_EQ (Private.Fv[0].AuthenticationStatus, (UINT32)EFI_AUTH_STATUS_IMAGE_SIGNED);
}

TEST_F (FwVolDiscoveryTest, VolumeOfUnknownFormatWaitsForItsPpi)
{
  constexpr EFI_GUID  kFormat = { 0x0BADF00D, 0x1, 0x2, { 3, 4, 5, 6, 7, 8, 9, 10 } };
  UINT8               *Volume = PlaceVolume (BuildVolumeBytes (kInnerBody));
  // The invented format is served by the foundation's own FFS2 PPI, installed under the format's
  // GUID. The volume itself is an ordinary one, and only its announcement names the unknown
  // format.
  EFI_PEI_PPI_DESCRIPTOR  Descriptor = {
    EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
    const_cast<EFI_GUID *>(&kFormat),
    gPeiFfs2FvPpiDescriptor.Ppi
  };

  Announce (Volume, kFormat);
  EXPECT_EQ (Private.FvCount, 0U);
  // The announcement must be held back, not dropped: the installation below is what turns it into
  // a volume.
  EXPECT_EQ (Private.PendingFvInfoCount, 1U);

  ASSERT_EQ (PeiInstallPpi (Services (), &Descriptor), EFI_SUCCESS);
  ASSERT_EQ (Private.FvCount, 1U);
  EXPECT_EQ (Private.Fv[0].FvHandle, Volume);

  // A second installation of the format finds nothing waiting.
  ASSERT_EQ (PeiInstallPpi (Services (), &Descriptor), EFI_SUCCESS);
  EXPECT_EQ (Private.FvCount, 1U);
}

TEST_F (FwVolDiscoveryTest, FirmwareVolumeImageFilesOpenEveryInnerVolumeOnce)
{
  // The inner volume is 0x1000 bytes long, so that several copies fit into the 0x4000 bytes
  // announced for the outer one.
  FILES  Files  = { { "Inner.fv", BuildVolumeBytes (kInnerBody, "0x0004FEFF", "ffs2", {}, "0x1000") } };
  UINT8  *Outer = PlaceVolume (BuildVolumeBytes (
                                 "file gFirst fv-image\n  fv-image Inner.fv\n  fv-image Inner.fv\nend\n"
                                 "file gSecond fv-image\n  depex FALSE\n  fv-image Inner.fv\nend\n",
                                 "0x0004FEFF", "ffs2", Files
                                 ));

  Announce (Outer, gEfiFirmwareFileSystem2Guid);

  // The file whose expression fails is not opened; the other gives two
  // volumes, each with its FV, FV2 and FV3 HOB.
  ASSERT_EQ (Private.FvCount, 3U);
  EXPECT_EQ (HobCount (EFI_HOB_TYPE_FV), 2U);
  EXPECT_EQ (HobCount (EFI_HOB_TYPE_FV2), 2U);
  EXPECT_EQ (HobCount (EFI_HOB_TYPE_FV3), 2U);
  // The list shows that the inner volume can be walked like any other and holds just the one file
  // from kInnerBody. Both inner volumes have the same content, so only their handles tell them
  // apart.
  EXPECT_EQ (FindAll ((UINT8 *)Private.Fv[1].FvHandle, EFI_FV_FILETYPE_ALL), (std::vector<UINT8>{ 0x03 }));
  EXPECT_NE (Private.Fv[1].FvHandle, Private.Fv[2].FvHandle);

  // Aligned as they ask, both are used where they lie.
  EXPECT_GT ((UINT8 *)Private.Fv[1].FvHandle, Outer);
  // The two bounds place both volumes inside the outer one's 0x4000 bytes; a copy to newly
  // allocated pages would lie elsewhere.
  EXPECT_LT ((UINT8 *)Private.Fv[2].FvHandle, Outer + 0x4000);

  // Opening the file again is refused by its FV2 HOB.
  EFI_PEI_FILE_HANDLE  File = nullptr;

  ASSERT_EQ (PeiFfsFindNextFile (Services (), EFI_FV_FILETYPE_FIRMWARE_VOLUME_IMAGE, Outer, &File), EFI_SUCCESS);
  // A file that is already open counts as success, so the status alone proves nothing. The
  // unchanged volume and HOB counts show that no work was repeated.
  EXPECT_EQ (ProcessFvFile (&Private, &Private.Fv[0], File), EFI_SUCCESS);
  EXPECT_EQ (Private.FvCount, 3U);
  EXPECT_EQ (HobCount (EFI_HOB_TYPE_FV), 2U);
}

TEST_F (FwVolDiscoveryTest, MisalignedInnerVolumeIsCopiedToAlignedPages)
{
  FILES                Files  = { { "Inner.fv", BuildVolumeBytes (kInnerBody, "0x0004FEFF", "ffs2", {}, "0x1000") } };
  UINT8                *Outer = AddVolume ("file gFirst fv-image\n  fv-image Inner.fv\nend\n", "0x0004FEFF", "ffs2", Files);
  EFI_PEI_FILE_HANDLE  File   = nullptr;
  VOID                 *Inner;
  UINTN                Size;
  UINT32               Authentication;

  ASSERT_EQ (PeiFfsFindNextFile (Services (), EFI_FV_FILETYPE_FIRMWARE_VOLUME_IMAGE, Outer, &File), EFI_SUCCESS);
  // The section data is returned in place within the outer volume, so the edit below changes what
  // ProcessFvFile will read.
  ASSERT_EQ (FindFileSection (&Private, File, EFI_SECTION_FIRMWARE_VOLUME_IMAGE, 0, &Inner, &Size, &Authentication), EFI_SUCCESS);
  auto  *Header = static_cast<EFI_FIRMWARE_VOLUME_HEADER *>(Inner);

  // The attribute field holds the alignment as a power of two: 12 asks for 1 << 12 = 0x1000 bytes.
  Header->Attributes = (Header->Attributes & ~EFI_FVB2_ALIGNMENT) | (12U << EFI_FVB2_ALIGNMENT_SHIFT);
  // Guards the premise of the test: an image that happened to lie on a 0x1000 boundary would be
  // used in place and no copy would be made.
  ASSERT_NE ((UINTN)Inner & 0xFFF, 0U);
  ASSERT_EQ (ProcessFvFile (&Private, &Private.Fv[0], File), EFI_SUCCESS);
  ASSERT_EQ (Private.FvCount, 2U);
  EXPECT_EQ ((UINTN)Private.Fv[1].FvHandle & 0xFFF, 0U);
  // Compares the whole 0x1000 bytes, edited header included. This must hold whether the copy took
  // the full length or took the used part and filled the rest with the erase value.
  EXPECT_EQ (std::memcmp (Private.Fv[1].FvHandle, Inner, 0x1000), 0);
}

TEST_F (FwVolDiscoveryTest, InnerVolumeLongerThanItsSectionIsRefused)
{
  FILES                Files  = { { "Inner.fv", BuildVolumeBytes (kInnerBody, "0x0004FEFF", "ffs2", {}, "0x1000") } };
  UINT8                *Outer = AddVolume ("file gFirst fv-image\n  fv-image Inner.fv\nend\n", "0x0004FEFF", "ffs2", Files);
  EFI_PEI_FILE_HANDLE  File   = nullptr;
  VOID                 *Inner;
  UINTN                Size;
  UINT32               Authentication;

  ASSERT_EQ (PeiFfsFindNextFile (Services (), EFI_FV_FILETYPE_FIRMWARE_VOLUME_IMAGE, Outer, &File), EFI_SUCCESS);
  ASSERT_EQ (FindFileSection (&Private, File, EFI_SECTION_FIRMWARE_VOLUME_IMAGE, 0, &Inner, &Size, &Authentication), EFI_SUCCESS);
  // Eight bytes more than the section holds is enough: with 0x1000 bytes of data the header claims
  // 0x1008. The check applies because the outer volume is served by one of the foundation's own
  // PPIs, whose search reports the section's size.
  static_cast<EFI_FIRMWARE_VOLUME_HEADER *>(Inner)->FvLength = Size + 8;
  // The error reaches the caller because it concerns the file's first section; at a later one
  // ProcessFvFile would stop and return success.
  EXPECT_EQ (ProcessFvFile (&Private, &Private.Fv[0], File), EFI_VOLUME_CORRUPTED);
  EXPECT_EQ (Private.FvCount, 1U);
}

} // namespace
} // namespace Kov::Test
