/** @file
  Walking the files of volumes the volume builder made: search types,
  names, deleted and corrupt files, the file and volume information, and
  the volume services.
**/

#include "FwVolFixture.h"

#include <Library/BaseMemoryLib.h>

namespace Kov::Test {
namespace {

// Exercises the file walk, and the lookups by handle, index and name, on volume bytes built from
// short text descriptions. AddVolume places and registers a volume, and a test may then change
// header bytes in place before it searches. FindAll reduces a walk to the last GUID byte of each
// file found, so results compare as short lists. FileAt reaches a header by the same walk, so a
// test must take the pointer first and do its damage afterwards.
constexpr const char  *kThreeFiles =
  "file gFirst peim\n  depex TRUE\n  raw-hex 01 02\nend\n"
  "file gSecond freeform checksum\n  raw-hex 10 20 30 40 50\nend\n"
  "file gThird combined-peim-driver\n  raw-hex 03\nend\n";

// Last bytes of the names in the fixture's GUID list: gThird ends in 000000000003, so FindAll
// reports it as 0x03.
constexpr UINT8  kFirst = 0x55, kSecond = 0xAA, kThird = 0x03;

class FwVolFilesTest : public FwVolFixture {
protected:
  // The Index-th file of the volume in walk order, whatever its state.
  EFI_FFS_FILE_HEADER *
  FileAt (
    UINT8  *Volume,
    UINTN  Index
    )
  {
    EFI_PEI_FILE_HANDLE  File = nullptr;

    // The null handle starts at the first file and each call continues from the last one, so Index
    // 1 takes two calls.
    for (UINTN Step = 0; Step <= Index; Step++) {
      EXPECT_EQ (PeiFfsFindNextFile (Services (), EFI_FV_FILETYPE_ALL, Volume, &File), EFI_SUCCESS);
    }

    return static_cast<EFI_FFS_FILE_HEADER *>(File);
  }

  // Recomputes the header checksum after a test changed the header.
  static void
  FixHeaderChecksum (
    EFI_FFS_FILE_HEADER  *File
    )
  {
    // The sum runs over a copy, because State and both checksum bytes count as zero in it while
    // the real header must keep its State.
    EFI_FFS_FILE_HEADER  Copy = *File;
    UINT8                Sum  = 0;

    Copy.State                        = 0;
    Copy.IntegrityCheck.Checksum.File = 0;
    Copy.IntegrityCheck.Checksum.Header = 0;
    for (UINTN Index = 0; Index < sizeof (Copy); Index++) {
      Sum = (UINT8)(Sum + reinterpret_cast<UINT8 *>(&Copy)[Index]);
    }

    // Makes the bytes add up to zero modulo 256: a sum of 0x30 stores 0xD0, and a sum of 0 stores
    // 0x100 cut to 0.
    File->IntegrityCheck.Checksum.Header = (UINT8)(0x100 - Sum);
  }
};

TEST_F (FwVolFilesTest, SearchTypesSelectFilesInVolumeOrder)
{
  UINT8  *Volume = AddVolume (kThreeFiles);

  EXPECT_EQ (FindAll (Volume, EFI_FV_FILETYPE_ALL), (std::vector<UINT8>{ kFirst, kSecond, kThird }));
  EXPECT_EQ (FindAll (Volume, PEI_DISPATCHABLE_FILE_TYPES), (std::vector<UINT8>{ kFirst, kThird }));
  EXPECT_EQ (FindAll (Volume, EFI_FV_FILETYPE_PEIM), (std::vector<UINT8>{ kFirst }));
  // A combined file matches the dispatchable mask above, but not a search for plain drivers.
  EXPECT_EQ (FindAll (Volume, EFI_FV_FILETYPE_DRIVER), (std::vector<UINT8>{}));
}

TEST_F (FwVolFilesTest, PadFilesAreNeverFound)
{
  // The volume name adds an extended header, which a pad file holds.
  UINT8  *Volume = AddVolume ("name gPpi\n" + std::string (kThreeFiles));

  EXPECT_EQ (FindAll (Volume, EFI_FV_FILETYPE_ALL), (std::vector<UINT8>{ kFirst, kSecond, kThird }));
  EXPECT_EQ (FindAll (Volume, EFI_FV_FILETYPE_FFS_PAD), (std::vector<UINT8>{}));
}

TEST_F (FwVolFilesTest, DeletedFileIsSteppedOver)
{
  UINT8  *Volume = AddVolume (kThreeFiles);

  // Erased bytes read as ones in this volume, so a state bit is set by
  // clearing it.
  FileAt (Volume, 0)->State &= (UINT8) ~EFI_FILE_DELETED;
  // Only the name disappears from the result; the walk still has to get past the deleted file to
  // reach the second one.
  EXPECT_EQ (FindAll (Volume, EFI_FV_FILETYPE_ALL), (std::vector<UINT8>{ kSecond, kThird }));
}

struct CORRUPTION {
  const char            *Name;
  void                  (*Corrupt)(EFI_FFS_FILE_HEADER *File);
  std::vector<UINT8>    Found;
};

TEST_F (FwVolFilesTest, CorruptFileEndsTheSearch)
{
  // The damage is in the first file, so an empty list also shows that the intact second and third
  // files are not reached.
  const CORRUPTION  Cases[] = {
    { "header checksum",  [] (EFI_FFS_FILE_HEADER *File) { File->IntegrityCheck.Checksum.Header ^= 1; },
      {} },
    { "fixed data checksum", [] (EFI_FFS_FILE_HEADER *File) { File->IntegrityCheck.Checksum.File = 0xAB; },
      {} },
    { "zero size",        [] (EFI_FFS_FILE_HEADER *File) {
        // With the checksum made valid again, the size itself has to stop the walk.
        File->Size[0] = File->Size[1] = File->Size[2] = 0;
        FixHeaderChecksum (File);
      }, {} },
    { "size past the end", [] (EFI_FFS_FILE_HEADER *File) {
        // The size is stored lowest byte first, so 0x10 here adds 0x100000, far beyond the 0x4000
        // bytes of the volume.
        File->Size[2] = 0x10;
        FixHeaderChecksum (File);
      }, {} },
    { "large file with a small extended size", [] (EFI_FFS_FILE_HEADER *File) {
        File->Attributes |= FFS_ATTRIB_LARGE_FILE;
        FixHeaderChecksum (File);
      }, {} },
  };

  for (const auto &Case : Cases) {
    UINT8  *Volume = AddVolume (kThreeFiles);

    Case.Corrupt (FileAt (Volume, 0));
    EXPECT_EQ (FindAll (Volume, EFI_FV_FILETYPE_ALL), Case.Found) << Case.Name;
    // The fixture has four volume records and there are five cases, so each case takes its record
    // off the count again. The volume's memory stays allocated until TearDown.
    Private.FvCount--;
  }
}

TEST_F (FwVolFilesTest, DeletedFileOfZeroSizeDoesNotLoop)
{
  UINT8                *Volume = AddVolume (kThreeFiles);
  EFI_FFS_FILE_HEADER  *File   = FileAt (Volume, 0);

  // A deleted file is stepped over by its size, and a step of zero would come back to the same
  // header forever.
  File->State &= (UINT8) ~EFI_FILE_DELETED;
  File->Size[0] = File->Size[1] = File->Size[2] = 0;
  EXPECT_EQ (FindAll (Volume, EFI_FV_FILETYPE_ALL), (std::vector<UINT8>{}));
}

TEST_F (FwVolFilesTest, FileAndVolumeInformation)
{
  UINT8                *Volume = AddVolume ("name gPpi\n" + std::string (kThreeFiles));
  // Index 1 is gSecond although the volume name adds a pad file, since the walk does not return
  // pad files.
  EFI_FFS_FILE_HEADER  *Second = FileAt (Volume, 1);
  EFI_FV_FILE_INFO     Info;
  EFI_FV_FILE_INFO2    Info2;
  EFI_FV_INFO          VolumeInfo;
  UINT32               NotAVolume[16] = {};

  ASSERT_EQ (PeiFfsGetFileInfo (Second, &Info), EFI_SUCCESS);
  EXPECT_EQ (Info.FileType, EFI_FV_FILETYPE_FREEFORM);
  EXPECT_EQ (Info.Buffer, reinterpret_cast<UINT8 *>(Second) + sizeof (EFI_FFS_FILE_HEADER));
  // A four-byte section header and five data bytes; the file header is not counted.
  EXPECT_EQ (Info.BufferSize, 4U + 5U);
  EXPECT_EQ (Info.FileAttributes & EFI_FV_FILE_ATTRIB_MEMORY_MAPPED, (UINT32)EFI_FV_FILE_ATTRIB_MEMORY_MAPPED);
  EXPECT_EQ (Info.FileName.Data4[7], kSecond);

  // The status is set in the volume's record, not in the file, and must come back through the
  // file's information.
  Private.Fv[0].AuthenticationStatus = EFI_AUTH_STATUS_IMAGE_SIGNED;
  ASSERT_EQ (PeiFfsGetFileInfo2 (Second, &Info2), EFI_SUCCESS);
  EXPECT_EQ (Info2.AuthenticationStatus, (UINT32)EFI_AUTH_STATUS_IMAGE_SIGNED);

  // The address lies in no registered volume, so it is refused as a file handle.
  EXPECT_EQ (PeiFfsGetFileInfo (NotAVolume, &Info), EFI_INVALID_PARAMETER);
  EXPECT_EQ (PeiFfsGetFileInfo (Second, nullptr), EFI_INVALID_PARAMETER);

  ASSERT_EQ (PeiFfsGetVolumeInfo (Volume, &VolumeInfo), EFI_SUCCESS);
  EXPECT_EQ (VolumeInfo.FvSize, 0x4000U);
  EXPECT_EQ (VolumeInfo.FvStart, Volume);
  EXPECT_TRUE (CompareGuid (&VolumeInfo.FvFormat, &gEfiFirmwareFileSystem2Guid));
  EXPECT_EQ (VolumeInfo.FvName.Data1, 0xF894643DU);
  EXPECT_EQ (PpiOf (0)->GetVolumeInfo (PpiOf (0), NotAVolume, &VolumeInfo), EFI_INVALID_PARAMETER);
}

TEST_F (FwVolFilesTest, VolumeServicesFindVolumesAndFilesByName)
{
  UINT8                *First  = AddVolume (kThreeFiles);
  UINT8                *Second = AddVolume ("file gPpi raw\n  raw-hex 07\nend\n", "0x0004FEFF", "ffs3");
  // Starts as a value that is neither null nor a volume, so the checks below show that the service
  // wrote it.
  EFI_PEI_FV_HANDLE    Volume  = (EFI_PEI_FV_HANDLE)1;
  EFI_PEI_FILE_HANDLE  File    = nullptr;
  EFI_GUID             PpiName = { 0xF894643D, 0xC449, 0x42D1, { 0x8E, 0xA8, 0x85, 0xBD, 0xD8, 0xC6, 0x5B, 0xDE } };

  ASSERT_EQ (PeiFfsFindNextVolume (Services (), 1, &Volume), EFI_SUCCESS);
  EXPECT_EQ (Volume, Second);
  EXPECT_EQ (PeiFfsFindNextVolume (Services (), 2, &Volume), EFI_NOT_FOUND);
  EXPECT_EQ (Volume, nullptr);
  EXPECT_EQ (PeiFfsFindNextVolume (Services (), 0, nullptr), EFI_INVALID_PARAMETER);

  EXPECT_EQ (PeiFfsFindFileByName (&PpiName, First, &File), EFI_NOT_FOUND);
  EXPECT_EQ (File, nullptr);
  ASSERT_EQ (PeiFfsFindFileByName (&PpiName, Second, &File), EFI_SUCCESS);
  EXPECT_EQ (static_cast<EFI_FFS_FILE_HEADER *>(File)->Type, EFI_FV_FILETYPE_RAW);

  // Without a volume every known volume is searched and the one holding
  // the file is written back.
  Volume = nullptr;
  // The call goes through the PPI of volume 0, an ffs2 volume, yet finds the file in the ffs3
  // volume.
  ASSERT_EQ (PpiOf (0)->FindFileByName (PpiOf (0), &PpiName, &Volume, &File), EFI_SUCCESS);
  EXPECT_EQ (Volume, Second);
}

} // namespace
} // namespace Kov::Test
