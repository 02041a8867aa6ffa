/** @file
  Loading the images of files: in place before permanent memory and on an
  S3 resume, copied and relocated afterwards, the TE section preferred,
  and the refusals of images the early phase cannot start.
**/

#include "../../FwVol/Test/FwVolFixture.h"

#include <FakeMachine.h>
#include <IndustryStandard/PeImage.h>
#include <TestPeImage.h>
#include <Ppi/LoadFile.h>

namespace Kov::Test {
namespace {

using FirmwareVolume::FvTest::TEST_PE_IMAGE;

// Offset from the start of the text section at which the test image keeps its one relocated value;
// tests add it to TextRva () to find that value again.
constexpr UINT32  kSlotOffset = 0x10;
constexpr UINT64  kSlotTarget = 0x77;   // the slot holds linked base + this

// Registers the load-file PPI and then loads through it just as a client would. A test builds a
// volume with FileOf, calls Load, and compares the result members with SectionOf to tell an image
// running in place from a copy.
class LoadFileTest : public FwVolFixture {
protected:
  void
  SetUp (
    ) override
  {
    // The base set-up goes first, because PeiInstallPpi works through the Services () that the
    // base fixture provides.
    FwVolFixture::SetUp ();
    ASSERT_EQ (PeiInstallPpi (Services (), &gPeiLoadFilePpiDescriptor), EFI_SUCCESS);
  }

  static std::vector<uint8_t>
  PeImage (
    bool  Pe32Plus = false
    )
  {
    TEST_PE_IMAGE  Pe;

    Pe.Pe32Plus    = Pe32Plus;
    // PE base relocation types: 10 patches a 64-bit slot, as PE32+ needs, and 3 a 32-bit one.
    Pe.Relocations = { { kSlotOffset, (uint16_t)(Pe32Plus ? 10 : 3), kSlotTarget } };
    return Pe.Build ();
  }

  // Wraps the given section lines in a volume with a single PEIM and returns that file's handle.
  // Names used in Sections, such as Module.efi, take their contents from Files.
  EFI_PEI_FILE_HANDLE
  FileOf (
    const std::string  &Sections,
    const FILES        &Files
    )
  {
    // Images are linked for a place the test volume never lies at, so
    // that running in place relocates them too.
    UINT8                *Volume = AddVolume ("base 0x900000\nfile gFirst peim\n" + Sections + "end\n", "0x0004FEFF", "ffs2", Files);
    // A null handle makes the search start at the first file of the volume.
    EFI_PEI_FILE_HANDLE  File    = nullptr;

    EXPECT_EQ (PeiFfsFindNextFile (Services (), EFI_FV_FILETYPE_PEIM, Volume, &File), EFI_SUCCESS);
    return File;
  }

  // Looks the PPI up anew on each call and leaves the results in the members below, so a test may
  // read them only after a successful Load.
  EFI_STATUS
  Load (
    EFI_PEI_FILE_HANDLE  File
    )
  {
    EFI_PEI_LOAD_FILE_PPI  *LoadFile;

    EXPECT_EQ (PeiLocatePpi (Services (), &gEfiPeiLoadFilePpiGuid, 0, nullptr, (VOID **)&LoadFile), EFI_SUCCESS);
    return LoadFile->LoadFile (LoadFile, File, &ImageAddress, &ImageSize, &EntryPoint, &Authentication);
  }

  // The image's own section in the file.
  VOID *
  SectionOf (
    EFI_PEI_FILE_HANDLE  File,
    EFI_SECTION_TYPE     Type
    )
  {
    VOID  *Data = nullptr;

    EXPECT_EQ (PeiFfsFindSectionData (Services (), Type, File, &Data), EFI_SUCCESS);
    return Data;
  }

  EFI_PHYSICAL_ADDRESS  ImageAddress = 0;
  UINT64                ImageSize    = 0;
  EFI_PHYSICAL_ADDRESS  EntryPoint   = 0;
  UINT32                Authentication = 0;
};

TEST_F (LoadFileTest, BeforePermanentMemoryImagesRunInPlace)
{
  EFI_PEI_FILE_HANDLE  File = FileOf ("  pe32 Module.efi\n", { { "Module.efi", PeImage () } });

  ASSERT_EQ (Load (File), EFI_SUCCESS);
  EXPECT_EQ (ImageAddress, (UINTN)SectionOf (File, EFI_SECTION_PE32));
  // Strict on both sides: the image starts with its headers, so an entry point equal to
  // ImageAddress would be wrong too.
  EXPECT_GT (EntryPoint, ImageAddress);
  EXPECT_LT (EntryPoint, ImageAddress + ImageSize);
}

TEST_F (LoadFileTest, TeSectionIsPreferred)
{
  // The PE32 section comes first in the file, so taking the first image found would fail this
  // test.
  EFI_PEI_FILE_HANDLE  File = FileOf ("  pe32 Module.efi\n  te Module.efi\n", { { "Module.efi", PeImage () } });

  ASSERT_EQ (Load (File), EFI_SUCCESS);
  EXPECT_EQ (ImageAddress, (UINTN)SectionOf (File, EFI_SECTION_TE));
}

TEST_F (LoadFileTest, WithPermanentMemoryImagesAreCopiedAndRelocated)
{
  EFI_PEI_FILE_HANDLE  File = FileOf ("  te Module.efi\n", { { "Module.efi", PeImage () } });
  VOID                 *Section = SectionOf (File, EFI_SECTION_TE);

  // Setting the flag is enough to switch from running in place to copying; no memory is installed
  // through PeiInstallPeiMemory.
  Private.PeiMemoryInstalled = TRUE;
  ASSERT_EQ (Load (File), EFI_SUCCESS);
  ASSERT_NE (ImageAddress, (UINTN)Section);

  // The loaded TE header now names the base the image runs at; the slot
  // moved with it.
  EFI_TE_IMAGE_HEADER  Header;
  std::memcpy (&Header, (VOID *)(UINTN)ImageAddress, sizeof (Header));
  // The TE header stands in for the first StrippedSize bytes of the PE image, so an RVA lies
  // Adjustment bytes lower than in the full image. With StrippedSize 0x200 and a 40-byte header,
  // Adjustment is 0x1D8, and RVA 0x1010 is found at ImageAddress + 0xE38.
  UINT32               Adjustment = Header.StrippedSize - sizeof (EFI_TE_IMAGE_HEADER);
  TEST_PE_IMAGE        Pe;
  UINT32               Slot;

  std::memcpy (&Slot, (UINT8 *)(UINTN)ImageAddress + Pe.TextRva () + kSlotOffset - Adjustment, sizeof (Slot));
  EXPECT_EQ (Slot, (UINT32)(Header.ImageBase + kSlotTarget));
  // ImageBase is where RVA 0 would lie, which is Adjustment bytes before the TE header.
  EXPECT_EQ (Header.ImageBase, ImageAddress - Adjustment);
}

TEST_F (LoadFileTest, OnS3ResumeModulesRunInPlaceEvenWithMemory)
{
  EFI_PEI_FILE_HANDLE  File = FileOf ("  te Module.efi\n", { { "Module.efi", PeImage () } });

  Private.PeiMemoryInstalled = TRUE;
  // The boot mode is the only difference from the copying test, so it alone must keep the image in
  // place.
  Phit ()->BootMode          = BOOT_ON_S3_RESUME;
  ASSERT_EQ (Load (File), EFI_SUCCESS);
  EXPECT_EQ (ImageAddress, (UINTN)SectionOf (File, EFI_SECTION_TE));
}

TEST_F (LoadFileTest, StrippedImageAwayFromItsLinkedAddressIsRefused)
{
  EFI_PEI_FILE_HANDLE   File  = FileOf ("  pe32 Module.efi\n", { { "Module.efi", PeImage () } });
  // This points into the volume itself, so the change below alters the image that Load reads.
  auto                  *Pe   = static_cast<UINT8 *>(SectionOf (File, EFI_SECTION_PE32));
  EFI_IMAGE_DOS_HEADER  Dos;

  // Stripped after the build: it can neither be copied nor run here.
  std::memcpy (&Dos, Pe, sizeof (Dos));
  // The PE signature takes the 4 bytes at e_lfanew, and the file header follows it. The flag is
  // bit 0 of the little-endian Characteristics field, so changing its first byte is enough.
  Pe[Dos.e_lfanew + 4 + OFFSET_OF (EFI_IMAGE_FILE_HEADER, Characteristics)] |= EFI_IMAGE_FILE_RELOCS_STRIPPED;
  Private.PeiMemoryInstalled = TRUE;
  EXPECT_EQ (Load (File), EFI_INVALID_PARAMETER);
}

TEST_F (LoadFileTest, LoadFileImageStartsOnlyImagesOfThisProcessor)
{
  EFI_PEI_FILE_HANDLE   X64File = FileOf ("  pe32 Module.efi\n", { { "Module.efi", PeImage (true) } });
  EFI_PHYSICAL_ADDRESS  Entry;
  UINT32                Status2;

  ASSERT_EQ (Load (X64File), EFI_SUCCESS);
  // Load accepts the X64 image, but LoadFileImage checks the machine type before starting it. The
  // expected text is the asserted expression itself, so rewording that expression means changing
  // this string.
  EXPECT_ASSERTION (
    LoadFileImage (Services (), X64File, PEIM_STATE_NOT_DISPATCHED, &Entry, &Status2),
    "((PeCoffLoaderGetMachineType ((void *) (UINTN) ImageAddress)) == 0x014C)"
    );

  EFI_PEI_FILE_HANDLE  Ia32File = FileOf ("  te Module.efi\n", { { "Module.efi", PeImage () } });

  EXPECT_EQ (LoadFileImage (Services (), Ia32File, PEIM_STATE_NOT_DISPATCHED, &Entry, &Status2), EFI_SUCCESS);
  EXPECT_EQ (LoadFileImage (Services (), Ia32File, PEIM_STATE_REGISTER_FOR_SHADOW, &Entry, &Status2), EFI_SUCCESS);
}

TEST_F (LoadFileTest, FileWithoutImageIsNotLoaded)
{
  EFI_PEI_FILE_HANDLE   File = FileOf ("  raw-hex 01 02 03\n", {});
  EFI_PHYSICAL_ADDRESS  Entry;
  UINT32                Status2;

  // The file has a raw section only; LoadFileImage must hand on the same status that the PPI
  // gives.
  EXPECT_EQ (Load (File), EFI_NOT_FOUND);
  EXPECT_EQ (LoadFileImage (Services (), File, PEIM_STATE_NOT_DISPATCHED, &Entry, &Status2), EFI_NOT_FOUND);
}

} // namespace
} // namespace Kov::Test
