/** @file
  The PE/COFF loader: placement, section copies, relocation, memory types,
  copies side by side, unloading, and the rejection of malformed images.
**/

#include <Core/LoadedImageTable.h>
#include <Core/PeCoffLoader.h>

#include "ArenaFixture.h"
#include "TestPeImage.h"

#include <cstring>
#include <functional>

namespace Kov::Host::Test {

namespace {

// Builds small 64-bit PE images in memory, loads them into the fixture's arena and compares the
// result with what the builder was told to make. Valid images are checked for bytes, addresses,
// memory types, lookup in the loaded image table and return of their pages; malformed ones are
// made by patching a good file at known offsets, and must be refused with the right status and
// text. Load passes the file to PeCoffLoadImage and leaves the explanation in Reason. The last
// test calls PeCoffRelocateImage directly on plain buffers, where table position and delta can be
// chosen freely.
constexpr UINT32  kDataVirtualSize = 0x3000;
constexpr UINT32  kPointerTarget   = 16;      // offset in .data the relocated pointer points to

/// A driver with one instruction of code and a data section whose first
/// quadword points 16 bytes further (one DIR64 relocation); the data's
/// memory extent is larger than its file data, so its tail must be zeroed.
TestPeImage
ValidImage ()
{
  TestPeImage  Image;

  Image.Sections.push_back ({ ".text", kTestScnCode, { 0xC3 } });
  // Section 1 is not in the list yet: SectionRva gives the address the next section will get,
  // which has to be known before the pointer into that section can be written.
  UINT32              DataRva = Image.SectionRva (1);
  std::vector<UINT8>  Data (32, 0x11);
  // The pointer is stored relative to a preferred base of 0, so loading adds the whole load
  // address to it.
  PutValue (Data, 0, UINT64 (DataRva + kPointerTarget));
  Image.Sections.push_back ({ ".data", kTestScnData, Data, kDataVirtualSize });
  Image.Relocations = { { DataRva, kImageRelBasedDir64 } };
  return Image;
}

constexpr UINTN
OptionalField (
  UINTN  Offset
  )
{
  return kTestOptionalOffset + Offset;
}

constexpr UINTN
FileField (
  UINTN  Offset
  )
{
  return kTestFileHeaderOffset + Offset;
}

// Section headers are 40 bytes each, so the header of section 2 starts 80 bytes into the table.
constexpr UINTN
SectionField (
  UINTN  Index,
  UINTN  Offset
  )
{
  return kTestSectionTableOffset + Index * sizeof (IMAGE_SECTION_HEADER) + Offset;
}

/// Where the relocation section's data (section 2 of ValidImage) lies in
/// the file.
UINTN
RelocationTableOffset (
  const std::vector<UINT8>  &File
  )
{
  // Read from the section header so that it follows whatever file layout the builder chose; index
  // 2 is right as long as two sections precede the relocations.
  return GetValue<UINT32> (File.data () + SectionField (2, OFFSET_OF (IMAGE_SECTION_HEADER, PointerToRawData)));
}

class PeCoffLoaderTest : public ArenaFixture {
protected:
  EFI_STATUS
  Load (
    const std::vector<UINT8>      &File,
    std::unique_ptr<LoadedImage>  &Image,
    OWNER_TAG                     Owner = nullptr
    )
  {
    return PeCoffLoadImage (*Pages, File, "/images/X64/Driver.efi", Owner, Image, Reason);
  }

  std::string    Reason;
};

TEST_F (PeCoffLoaderTest, PlacesCopiesAndRelocates)
{
  //
  // Leave garbage in every page first, so that zero-filling is checked.
  //
  EFI_PHYSICAL_ADDRESS  All = 0;
  ASSERT_EQ (Pages->AllocatePages (AllocateAnyPages, EfiLoaderData, kTestArenaPages, &All), EFI_SUCCESS);
  std::memset (ArenaPointer (All), 0xAA, kTestArenaPages << EFI_PAGE_SHIFT);
  ASSERT_EQ (Pages->FreePages (All, kTestArenaPages), EFI_SUCCESS);

  TestPeImage                   Builder = ValidImage ();
  std::vector<UINT8>            File    = Builder.Build ();
  std::unique_ptr<LoadedImage>  Image;
  int                           Owner   = 0;

  ASSERT_EQ (Load (File, Image, &Owner), EFI_SUCCESS) << Reason;

  EFI_PHYSICAL_ADDRESS  Base    = Image->ImageBase ();
  UINT32                DataRva = Builder.SectionRva (1);
  const UINT8           *Bytes  = static_cast<const UINT8 *> (ArenaPointer (Base));

  EXPECT_EQ (Base % EFI_PAGE_SIZE, 0U);
  EXPECT_TRUE (Arena->Contains (Base, Image->ImageSize ()));
  EXPECT_EQ (Image->ImageSize (), GetValue<UINT32> (File.data () + OptionalField (OFFSET_OF (IMAGE_OPTIONAL_HEADER64, SizeOfImage))));
  EXPECT_EQ (Image->EntryPoint (), Base + Builder.SectionRva (0));
  EXPECT_EQ (Bytes[Builder.SectionRva (0)], 0xC3);
  // The loaded headers are not identical to the file: the loader writes the real base into
  // ImageBase. The expected bytes get the same change before the first 0x200 bytes are compared.
  std::vector<UINT8>  Headers (File.begin (), File.begin () + 0x200);
  PutValue (Headers, OptionalField (OFFSET_OF (IMAGE_OPTIONAL_HEADER64, ImageBase)), UINT64 (Base));
  EXPECT_EQ (std::memcmp (Bytes, Headers.data (), Headers.size ()), 0) << "headers are copied, with the new ImageBase";

  // With a load address of 0x40100000 and .data at 0x2000, for example, the stored 0x2010 must
  // become 0x40102010.
  EXPECT_EQ (GetValue<UINT64> (Bytes + DataRva), Base + DataRva + kPointerTarget);
  EXPECT_EQ (Bytes[DataRva + 8], 0x11);
  // The 32 data bytes take up one file block of 0x200, so 0x200 is the first offset past anything
  // the file supplies; without zeroing, the 0xAA written earlier could show here.
  EXPECT_EQ (Bytes[DataRva + 0x200], 0) << "the part of .data beyond its file data is zeroed";
  EXPECT_EQ (Bytes[DataRva + kDataVirtualSize - 1], 0);
  EXPECT_EQ (Bytes[Builder.SectionRva (0) + 1], 0) << "the rest of .text is zeroed";

  EXPECT_EQ (Image->FilePath (), "/images/X64/Driver.efi");
  EXPECT_EQ (Image->Name (), "Driver.efi");
  EXPECT_EQ (Image->Subsystem (), kImageSubsystemEfiBootServiceDriver);

  const PAGE_ALLOCATION  *Allocation = Pages->FindAllocation (Base);
  ASSERT_NE (Allocation, nullptr);
  EXPECT_EQ (Allocation->Use, PAGE_USE::Image);
  EXPECT_EQ (Allocation->Owner, &Owner);
  EXPECT_EQ (Allocation->Pages << EFI_PAGE_SHIFT, ALIGN_VALUE (Image->ImageSize (), EFI_PAGE_SIZE));

  EXPECT_EQ (LoadedImageTableFind (Image->EntryPoint ()), Image.get ());
  EXPECT_EQ (LoadedImageTableFind (Base + Image->ImageSize () - 1), Image.get ());
  // The end is exclusive, so an address in whatever is loaded right behind this image is not taken
  // for part of it.
  EXPECT_EQ (LoadedImageTableFind (Base + Image->ImageSize ()), nullptr);

  // Destroying the object is what unloads the image: it must leave the table and return its pages.
  // Base was saved before, because the object can no longer be asked.
  Image.reset ();
  EXPECT_EQ (LoadedImageTableFind (Base + Builder.SectionRva (0)), nullptr);
  EXPECT_EQ (Pages->FreePageCount (), kTestArenaPages);
}

TEST_F (PeCoffLoaderTest, SubsystemChoosesTheMemoryTypes)
{
  struct {
    UINT16             Subsystem;
    EFI_MEMORY_TYPE    Code;
    EFI_MEMORY_TYPE    Data;
  } const  kCases[] = {
    { kImageSubsystemEfiApplication,       EfiLoaderCode,          EfiLoaderData          },
    { kImageSubsystemEfiBootServiceDriver, EfiBootServicesCode,    EfiBootServicesData    },
    { kImageSubsystemEfiRuntimeDriver,     EfiRuntimeServicesCode, EfiRuntimeServicesData },
  };

  for (const auto &Case : kCases) {
    TestPeImage  Builder = ValidImage ();
    Builder.Subsystem = Case.Subsystem;

    std::unique_ptr<LoadedImage>  Image;
    ASSERT_EQ (Load (Builder.Build (), Image), EFI_SUCCESS) << Reason;
    EXPECT_EQ (Image->ImageCodeType (), Case.Code);
    EXPECT_EQ (Image->ImageDataType (), Case.Data);
    // The allocation carries the code type although it spans the whole image, data sections
    // included; the data type is merely reported by the image.
    EXPECT_EQ (Pages->FindAllocation (Image->ImageBase ())->Type, Case.Code);
  }
}

TEST_F (PeCoffLoaderTest, CopiesOfOneImageLiveApart)
{
  TestPeImage                   Builder = ValidImage ();
  std::vector<UINT8>            File    = Builder.Build ();
  UINT32                        DataRva = Builder.SectionRva (1);
  std::unique_ptr<LoadedImage>  First;
  std::unique_ptr<LoadedImage>  Second;

  ASSERT_EQ (Load (File, First), EFI_SUCCESS) << Reason;
  ASSERT_EQ (Load (File, Second), EFI_SUCCESS) << Reason;
  ASSERT_NE (First->ImageBase (), Second->ImageBase ());

  auto  *FirstData  = static_cast<UINT8 *> (ArenaPointer (First->ImageBase () + DataRva));
  auto  *SecondData = static_cast<UINT8 *> (ArenaPointer (Second->ImageBase () + DataRva));

  EXPECT_EQ (GetValue<UINT64> (FirstData), First->ImageBase () + DataRva + kPointerTarget);
  EXPECT_EQ (GetValue<UINT64> (SecondData), Second->ImageBase () + DataRva + kPointerTarget);
  // Changes one copy's data just past its pointer; the other must keep its 0x11, since two loads
  // of one file share no writable memory.
  FirstData[8] = 0x22;
  EXPECT_EQ (SecondData[8], 0x11);

  EXPECT_EQ (LoadedImageTableFind (First->EntryPoint ()), First.get ());
  EXPECT_EQ (LoadedImageTableFind (Second->EntryPoint ()), Second.get ());
}

// One way to damage a good file. Break edits the bytes in place, and Reason is a piece of the
// expected text. It pins down the check that fired, which Status cannot do because many checks
// share EFI_LOAD_ERROR.
struct MALFORMED_CASE {
  const char                                     *What;
  std::function<void (std::vector<UINT8> &)>     Break;
  EFI_STATUS                                     Status;
  const char                                     *Reason;
};

// Some values are picked to wrap 32-bit sums: .data with a VirtualSize of 0xFFFFF000 would seem to
// end 0x1000 below its own start, and a SizeOfRawData of 0xFFFFFE00 to end 0x200 below its file
// offset. An optional header of 112 + 8 * 15 = 232 bytes has room for 15 directories while the
// count in it still says 16.
TEST_F (PeCoffLoaderTest, MalformedImagesAreRefusedWithAReason)
{
  using OPTIONAL_HEADER = IMAGE_OPTIONAL_HEADER64;
  using SECTION_HEADER  = IMAGE_SECTION_HEADER;
  using FILE_HEADER     = IMAGE_FILE_HEADER;

  // Returns an edit to be run later, with offset and value captured by copy. The parameter's type
  // sets how many bytes PutValue writes, hence one helper for 16-bit fields and one for 32-bit
  // fields.
  auto  Put16 = [] (UINTN Offset, UINT16 Value) { return [=] (std::vector<UINT8> &File) { PutValue (File, Offset, Value); }; };
  auto  Put32 = [] (UINTN Offset, UINT32 Value) { return [=] (std::vector<UINT8> &File) { PutValue (File, Offset, Value); }; };
  // Offsets here count from the start of the relocation table, whose place is looked up when the
  // edit runs. A block has its page at 0, its size at 4 and its entries from 8 on, so offset 4
  // damages the size.
  auto  PutRelocation32 = [] (UINTN Offset, UINT32 Value) {
    return [=] (std::vector<UINT8> &File) { PutValue (File, RelocationTableOffset (File) + Offset, Value); };
  };

  // Serves for an entry point in a section without code, and for a relocation table at DataRva +
  // 0x1000. That lies inside the 0x3000 bytes .data has in memory but past its file data, so no
  // file bytes back it.
  const UINT32  DataRva = ValidImage ().SectionRva (1);

  // A data directory entry is 8 bytes, address first and size at + 4, which gives the 8 * index
  // terms. In a relocation entry the top four bits are the type and the low twelve the offset in
  // the page, so 0x3000 is type 3 at offset 0. Block sizes 0, 9 and 0x40 stand for one that would
  // never advance, one that splits an entry and one longer than the table.
  const MALFORMED_CASE  kCases[] = {
    { "truncated",            [] (std::vector<UINT8> &File) { File.resize (40); }, EFI_LOAD_ERROR, "too small for a DOS header" },
    { "no DOS signature",     Put16 (0, 0x5A4E),                                   EFI_LOAD_ERROR, "DOS signature" },
    { "PE header past file",  Put32 (OFFSET_OF (IMAGE_DOS_HEADER, e_lfanew), 0x7FFFFFF0), EFI_LOAD_ERROR, "PE header offset" },
    { "PE header in DOS",     Put32 (OFFSET_OF (IMAGE_DOS_HEADER, e_lfanew), 8),   EFI_LOAD_ERROR, "PE header offset" },
    { "no PE signature",      Put32 (kTestNtOffset, 0x00004551),                   EFI_LOAD_ERROR, "PE signature" },
    { "IA-32 machine",        Put16 (FileField (OFFSET_OF (FILE_HEADER, Machine)), 0x014C), EFI_UNSUPPORTED, "machine 0x014c" },
    { "no sections",          Put16 (FileField (OFFSET_OF (FILE_HEADER, NumberOfSections)), 0), EFI_LOAD_ERROR, "0 sections" },
    { "too many sections",    Put16 (FileField (OFFSET_OF (FILE_HEADER, NumberOfSections)), 97), EFI_LOAD_ERROR, "97 sections" },
    { "short optional header", Put16 (FileField (OFFSET_OF (FILE_HEADER, SizeOfOptionalHeader)), 100), EFI_LOAD_ERROR, "optional header (100 bytes)" },
    { "PE32 magic",           Put16 (OptionalField (OFFSET_OF (OPTIONAL_HEADER, Magic)), kImageNtOptionalHdr32Magic), EFI_LOAD_ERROR, "magic is 0x10b" },
    { "17 directories",       Put32 (OptionalField (OFFSET_OF (OPTIONAL_HEADER, NumberOfRvaAndSizes)), 17), EFI_LOAD_ERROR, "17 data directories" },
    { "directories past the optional header",
                              Put16 (FileField (OFFSET_OF (FILE_HEADER, SizeOfOptionalHeader)), 112 + 8 * 15), EFI_LOAD_ERROR, "16 data directories" },
    { "not executable",       Put16 (FileField (OFFSET_OF (FILE_HEADER, Characteristics)), 0), EFI_LOAD_ERROR, "not marked executable" },
    { "Windows subsystem",    Put16 (OptionalField (OFFSET_OF (OPTIONAL_HEADER, Subsystem)), 2), EFI_UNSUPPORTED, "subsystem 2" },
    { "section alignment 0x1800", Put32 (OptionalField (OFFSET_OF (OPTIONAL_HEADER, SectionAlignment)), 0x1800), EFI_LOAD_ERROR, "powers of two" },
    { "file alignment zero",  Put32 (OptionalField (OFFSET_OF (OPTIONAL_HEADER, FileAlignment)), 0), EFI_LOAD_ERROR, "powers of two" },
    { "file alignment above section alignment",
                              Put32 (OptionalField (OFFSET_OF (OPTIONAL_HEADER, FileAlignment)), 0x2000), EFI_LOAD_ERROR, "out of order" },
    { "section alignment 1 MiB",
                              Put32 (OptionalField (OFFSET_OF (OPTIONAL_HEADER, SectionAlignment)), 0x100000), EFI_LOAD_ERROR, "too large" },
    { "SizeOfImage unaligned", Put32 (OptionalField (OFFSET_OF (OPTIONAL_HEADER, SizeOfImage)), 0x6010), EFI_LOAD_ERROR, "SizeOfImage 0x6010" },
    { "SizeOfImage huge",     Put32 (OptionalField (OFFSET_OF (OPTIONAL_HEADER, SizeOfImage)), 0x40000000), EFI_UNSUPPORTED, "larger than" },
    { "headers without the section table",
                              Put32 (OptionalField (OFFSET_OF (OPTIONAL_HEADER, SizeOfHeaders)), 0x100), EFI_LOAD_ERROR, "SizeOfHeaders 0x100" },
    { "headers unaligned",    Put32 (OptionalField (OFFSET_OF (OPTIONAL_HEADER, SizeOfHeaders)), 0x210), EFI_LOAD_ERROR, "SizeOfHeaders 0x210" },
    { "headers past the file", Put32 (OptionalField (OFFSET_OF (OPTIONAL_HEADER, SizeOfHeaders)), 0x4000), EFI_LOAD_ERROR, "SizeOfHeaders 0x4000" },
    { "section unaligned",    Put32 (SectionField (0, OFFSET_OF (SECTION_HEADER, VirtualAddress)), 0x1100), EFI_LOAD_ERROR, "section 0 (.text) at 0x1100 is not aligned" },
    { "section over the headers", Put32 (SectionField (0, OFFSET_OF (SECTION_HEADER, VirtualAddress)), 0), EFI_LOAD_ERROR, "overlaps the headers" },
    { "sections overlapping", Put32 (SectionField (1, OFFSET_OF (SECTION_HEADER, VirtualAddress)), 0x1000), EFI_LOAD_ERROR, "section 1 (.data) at 0x1000 overlaps" },
    { "section past SizeOfImage", Put32 (SectionField (1, OFFSET_OF (SECTION_HEADER, VirtualSize)), 0xFFFFF000), EFI_LOAD_ERROR, "runs past SizeOfImage" },
    { "file data unaligned",  Put32 (SectionField (1, OFFSET_OF (SECTION_HEADER, PointerToRawData)), 0x201), EFI_LOAD_ERROR, "not aligned to 0x200" },
    { "file data past the file", Put32 (SectionField (1, OFFSET_OF (SECTION_HEADER, SizeOfRawData)), 0xFFFFFE00), EFI_LOAD_ERROR, "lies outside the file" },
    { "entry point in data",  Put32 (OptionalField (OFFSET_OF (OPTIONAL_HEADER, AddressOfEntryPoint)), DataRva), EFI_LOAD_ERROR, "entry point" },
    { "entry point zero",     Put32 (OptionalField (OFFSET_OF (OPTIONAL_HEADER, AddressOfEntryPoint)), 0), EFI_LOAD_ERROR, "entry point 0x0" },
    { "entry point past the image", Put32 (OptionalField (OFFSET_OF (OPTIONAL_HEADER, AddressOfEntryPoint)), 0xFFFFFFFF), EFI_LOAD_ERROR, "entry point" },
    { "imports",              Put32 (OptionalField (OFFSET_OF (OPTIONAL_HEADER, DataDirectory) + 8 * kImageDirectoryEntryImport + 4), 40), EFI_UNSUPPORTED, "imports" },
    { "relocation table outside section data",
                              Put32 (OptionalField (OFFSET_OF (OPTIONAL_HEADER, DataDirectory) + 8 * kImageDirectoryEntryBaseReloc), DataRva + 0x1000), EFI_LOAD_ERROR, "base relocation table" },
    { "relocation table shorter than a block header",
                              Put32 (OptionalField (OFFSET_OF (OPTIONAL_HEADER, DataDirectory) + 8 * kImageDirectoryEntryBaseReloc + 4), 4), EFI_LOAD_ERROR, "no room for its header" },
    { "relocation block of size 0", PutRelocation32 (4, 0),                        EFI_LOAD_ERROR, "bad size 0x0" },
    { "relocation block of odd size", PutRelocation32 (4, 9),                      EFI_LOAD_ERROR, "bad size 0x9" },
    { "relocation block past the table", PutRelocation32 (4, 0x40),                EFI_LOAD_ERROR, "bad size 0x40" },
    { "relocation page past the image", PutRelocation32 (0, 0x10000),              EFI_LOAD_ERROR, "points outside the image" },
    { "relocation of type 3",
      [=] (std::vector<UINT8> &File) { PutValue (File, RelocationTableOffset (File) + 8, UINT16 (0x3000)); },
      EFI_UNSUPPORTED, "relocation type 3" },
  };

  std::vector<UINT8>  Good = ValidImage ().Build ();
  for (const MALFORMED_CASE &Case : kCases) {
    std::vector<UINT8>  File = Good;
    Case.Break (File);

    std::unique_ptr<LoadedImage>  Image;
    // Without this, a text from the case before could satisfy the search below.
    Reason.clear ();
    EXPECT_EQ (Load (File, Image), Case.Status) << Case.What << ": " << Reason;
    EXPECT_NE (Reason.find (Case.Reason), std::string::npos) << Case.What << ": " << Reason;
    EXPECT_EQ (Image, nullptr) << Case.What;
    EXPECT_EQ (Pages->FreePageCount (), kTestArenaPages) << Case.What << ": pages left behind";
  }
}

TEST_F (PeCoffLoaderTest, PlacementFollowsTheRelocationInformation)
{
  //
  // Without a relocation table but not marked stripped, the image has
  // nothing to fix up and may lie anywhere.
  //
  TestPeImage  Free = ValidImage ();
  Free.Relocations.clear ();

  std::unique_ptr<LoadedImage>  Image;
  ASSERT_EQ (Load (Free.Build (), Image), EFI_SUCCESS) << Reason;
  EXPECT_NE (Image->ImageBase (), 0U);
  // Unloads the image, since the next one needs its exact range to be free.
  Image.reset ();

  //
  // Stripped relocations pin the image to its preferred base.
  //
  TestPeImage  Pinned = Free;
  Pinned.Characteristics |= kImageFileRelocsStripped;
  Pinned.ImageBase        = kArenaDefaultBase + 0x40000;
  ASSERT_EQ (Load (Pinned.Build (), Image), EFI_SUCCESS) << Reason;
  EXPECT_EQ (Image->ImageBase (), kArenaDefaultBase + 0x40000);

  std::unique_ptr<LoadedImage>  Again;
  // Image is still loaded and occupies the preferred base, and a stripped image cannot go
  // elsewhere, so the second load fails even though the arena has room.
  EXPECT_EQ (Load (Pinned.Build (), Again), EFI_UNSUPPORTED);
  EXPECT_NE (Reason.find ("preferred base 0x40040000"), std::string::npos) << Reason;

  // Address 0 is outside the arena, so this base cannot be had whatever is loaded.
  Pinned.ImageBase = 0;
  EXPECT_EQ (Load (Pinned.Build (), Again), EFI_UNSUPPORTED);
}

TEST_F (PeCoffLoaderTest, TheCompactLayoutOfOurImagesLoads)
{
  //
  // Sections and file data on 64-byte boundaries, file offsets equal to
  // relative addresses, the base at zero: what our own images look like.
  //
  TestPeImage  Builder = ValidImage ();
  // The alignments are set before SectionRva is asked, because they decide where .data lands.
  Builder.SectionAlignment = 0x40;
  Builder.FileAlignment    = 0x40;

  std::vector<UINT8>  Data (32, 0);
  // Replaces .data as a whole, without the larger memory size. The relocation is replaced below as
  // well, as its old address belonged to the wider layout.
  Builder.Sections[1]  = { ".data", kTestScnData, Data };
  UINT32  DataRva      = Builder.SectionRva (1);
  // Points at the start of .text, which is the entry point, so the relocated quadword must equal
  // EntryPoint.
  PutValue (Builder.Sections[1].Data, 8, UINT64 (Builder.SectionRva (0)));
  Builder.Relocations = { { DataRva + 8, kImageRelBasedDir64 } };

  std::unique_ptr<LoadedImage>  Image;
  ASSERT_EQ (Load (Builder.Build (), Image), EFI_SUCCESS) << Reason;
  EXPECT_LT (Image->ImageSize (), EFI_PAGE_SIZE);
  EXPECT_EQ (GetValue<UINT64> (ArenaPointer (Image->ImageBase () + DataRva + 8)), Image->EntryPoint ());
}

TEST (PeCoffRelocateImageTest, ChecksEverythingBeforeWritingAnything)
{
  std::vector<UINT8>  Table;
  // Appends one block to Table: page address, byte size, then the 16-bit entries. The size counts
  // the 8-byte header, so four entries give 8 + 2 * 4 = 16.
  auto                Block = [&Table] (UINT32 Page, std::initializer_list<UINT16> Entries) {
    UINTN  Start = Table.size ();
    Table.resize (Start + 8 + 2 * Entries.size ());
    PutValue (Table, Start, Page);
    PutValue (Table, Start + 4, UINT32 (8 + 2 * Entries.size ()));

    UINTN  Offset = Start + 8;
    for (UINT16 Entry : Entries) {
      PutValue (Table, Offset, Entry);
      Offset += 2;
    }
  };

  //
  // A good fix-up, an absolute entry, then one whose eight bytes reach past
  // an image of 0x1000 bytes.  In such an image the good one must not have
  // been applied either; in a larger one both are.
  //
  std::vector<UINT8>  Image (0x2000, 0);
  std::string         Reason;

  // Type 10 is DIR64: 0xA100 fixes the quadword at 0x100, 0x0000 is padding, and 0xAFFC covers
  // 0xFFC to 0x1003, which fits an image of 0x2000 bytes but not one of 0x1000.
  Block (0, { 0xA100, 0x0000, 0xAFFC, 0x0000 });
  std::copy (Table.begin (), Table.end (), Image.begin () + 0x800);
  PutValue (Image, 0x100, UINT64 (0x1000));

  EXPECT_EQ (PeCoffRelocateImage (Image.data (), 0x1000, 0x800, static_cast<UINT32> (Table.size ()), 0x5000, Reason),
             EFI_LOAD_ERROR);
  EXPECT_NE (Reason.find ("0xffc points outside"), std::string::npos) << Reason;
  // Still the original value, although the entry for 0x100 comes before the bad one in the table:
  // a failed call must leave the buffer as it was.
  EXPECT_EQ (GetValue<UINT64> (Image.data () + 0x100), 0x1000U);

  EXPECT_EQ (PeCoffRelocateImage (Image.data (), 0x2000, 0x800, static_cast<UINT32> (Table.size ()), 0x5000, Reason),
             EFI_SUCCESS) << Reason;
  // This is 0x1000 + 0x5000. Had the refused call applied the entry too, it would be 0xB000.
  EXPECT_EQ (GetValue<UINT64> (Image.data () + 0x100), 0x6000U);
  EXPECT_EQ (GetValue<UINT64> (Image.data () + 0xFFC), 0x5000U);

  //
  // A fix-up that lands in the table itself (here on the second block's
  // page) does not change the walk: it works from a copy.
  //
  std::vector<UINT8>  Self (0x2000, 0);
  Table.clear ();
  // This block is 8 + 2 * 2 = 12 bytes long, so the next one starts at 0x1000 + 0xC, exactly where
  // entry 0xA00C points. Adding 0x10 turns that block's page from 0x1000 into 0x1010.
  Block (0x1000, { 0xA00C, 0x0000 });
  Block (0x1000, { 0xA100, 0x0000 });
  std::copy (Table.begin (), Table.end (), Self.begin () + 0x1000);
  EXPECT_EQ (PeCoffRelocateImage (Self.data (), 0x2000, 0x1000, static_cast<UINT32> (Table.size ()), 0x10, Reason),
             EFI_SUCCESS) << Reason;
  EXPECT_EQ (GetValue<UINT32> (Self.data () + 0x100C), 0x1010U) << "the block's page was relocated, as asked";
  EXPECT_EQ (GetValue<UINT64> (Self.data () + 0x1100), 0x10U);
  // Walking the changed table would have read page 0x1010 and put the second fix-up at 0x1110
  // instead of 0x1100; zero here shows that it did not.
  EXPECT_EQ (GetValue<UINT64> (Self.data () + 0x1110), 0U);
}

} // namespace

} // namespace Kov::Host::Test
