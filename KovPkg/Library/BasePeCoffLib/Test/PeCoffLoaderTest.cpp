/** @file
  The loader over small PE32, PE32+ and TE images: loading in place and
  elsewhere with relocation, and the refusals of broken headers, sections
  and relocations, each with its LoadError.
**/

#include <IndustryStandard/PeImage.h>
#include <Library/PeCoffGetEntryPointLib.h>
#include <Library/PeCoffLib.h>

#include <PeRebase.h>
#include <TestPeImage.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using FirmwareVolume::FvTest::Peek;
using FirmwareVolume::FvTest::Poke;
using FirmwareVolume::FvTest::TEST_PE_IMAGE;

// Reads from a byte vector; a read past its end is short, as a file's is.
RETURN_STATUS
EFIAPI
ReadFromVector (
  VOID *Handle, UINTN Offset, UINTN *ReadSize, VOID *Buffer
  )
{
  // Handle is the vector that Info stored in Context.ReadHandle, so it must stay alive and unmoved
  // until loading is over.
  auto  *Bytes = static_cast<std::vector<uint8_t> *>(Handle);

  // A start at or past the end still returns success with a size of 0, so the caller learns of a
  // short read from ReadSize and not from the status. The early return also keeps the subtraction
  // below from wrapping.
  if (Offset >= Bytes->size ()) {
    *ReadSize = 0;
    return RETURN_SUCCESS;
  }

  *ReadSize = std::min (*ReadSize, Bytes->size () - Offset);
  std::memcpy (Buffer, Bytes->data () + Offset, *ReadSize);
  return RETURN_SUCCESS;
}

// Fixture shared by the tests below: Info fills Context, and LoadAndRelocate runs the whole
// sequence and leaves the image in Memory. LoadAndRelocate overwrites Memory without freeing it,
// so a test that calls it repeatedly must free the buffer in between.
class PeCoffLoaderTest : public ::testing::Test {
protected:
  void
  TearDown (
    ) override
  {
    // Memory is still null when a test never got past Info, and free accepts that.
    std::free (Memory);
  }

  RETURN_STATUS
  Info (
    std::vector<uint8_t>  &Image
    )
  {
    // The whole context is reset so that no LoadError or address from an earlier run can satisfy
    // an expectation.
    Context              = {};
    Context.ReadFunction = ReadFromVector;
    Context.ReadHandle   = &Image;
    return ImageInfoRead (&Context);
  }

  // Info, then load into fresh memory at Displacement bytes past a
  // 64 KiB boundary, then relocate.
  RETURN_STATUS
  LoadAndRelocate (
    std::vector<uint8_t>  &Image,
    UINTN                 Displacement = 0
    )
  {
    RETURN_STATUS  Status = Info (Image);

    if (RETURN_ERROR (Status)) {
      return Status;
    }

    // The size is a multiple of the alignment, as aligned_alloc requires. The 0xCC fill keeps
    // bytes the loader never wrote from passing for zeros.
    Memory = static_cast<UINT8 *>(std::aligned_alloc (0x10000, 0x20000));
    std::memset (Memory, 0xCC, 0x20000);
    // This replaces the linked address that ImageInfoRead reported, so a test that wants to check
    // that address must call Info on its own first.
    Context.ImageAddress = (UINTN)Memory + Displacement;
    Status               = ImageLoad (&Context);
    if (RETURN_ERROR (Status)) {
      return Status;
    }

    return ImageRelocate (&Context);
  }

  // Differs from Memory whenever a displacement was given. It is only meaningful after
  // LoadAndRelocate, because after Info alone ImageAddress is the linked address and not a buffer.
  UINT8 *
  Loaded (
    ) const
  {
    return (UINT8 *)(UINTN)Context.ImageAddress;
  }

  IMAGE_LOAD_CONTEXT  Context{};
  UINT8               *Memory = nullptr;
};

TEST_F (PeCoffLoaderTest, Pe32MovedElsewhereIsRelocated)
{
  TEST_PE_IMAGE  Pe;

  Pe.ImageBase   = 0x10000;
  // The slot at text offset 0x10 starts as 0x11234. Moving the image from 0x10000 to Memory adds
  // Memory - 0x10000, which gives Memory + 0x1234.
  Pe.Relocations = { { 0x10, 3, 0x10000 + 0x1234 } };
  auto  Image = Pe.Build ();

  ASSERT_EQ (Info (Image), RETURN_SUCCESS);
  EXPECT_EQ (Context.ImageAddress, 0x10000U);
  EXPECT_EQ (Context.Machine, IMAGE_FILE_MACHINE_I386);
  EXPECT_EQ (Context.SubsystemType, EFI_IMAGE_SUBSYSTEM_EFI_BOOT_SERVICE_DRIVER);
  EXPECT_FALSE (Context.TeImage);
  EXPECT_FALSE (Context.NoRelocations);
  EXPECT_EQ (Context.ImageExtent, Image.size ());

  ASSERT_EQ (LoadAndRelocate (Image), RETURN_SUCCESS);
  EXPECT_EQ (Context.EntryPoint, (UINTN)Memory + Pe.TextRva ());
  // The slot is 4 bytes wide while the host may allocate above 4 GiB, so only the low 32 bits of
  // the address can be compared.
  EXPECT_EQ (Peek (std::vector<uint8_t> (Loaded (), Loaded () + Image.size ()), Pe.TextRva () + 0x10, 4),
             ((UINTN)Memory + 0x1234) & 0xFFFFFFFF);
  // These bytes lie after the slot, which ends at 0x13, and must come through unchanged. Using one
  // offset for both sides relies on the built file having the same layout as the loaded image.
  EXPECT_EQ (std::memcmp (Loaded () + Pe.TextRva () + 0x20, Image.data () + Pe.TextRva () + 0x20, 0x40), 0);
  // Relocation must also update the base recorded in the header, not just the slots.
  EXPECT_EQ (Peek (std::vector<uint8_t> (Loaded (), Loaded () + 0x200), Pe.ImageBaseOffset (), 4),
             (UINTN)Memory & 0xFFFFFFFF);
}

TEST_F (PeCoffLoaderTest, Pe32PlusDir64SlotMovesByTheFullDelta)
{
  TEST_PE_IMAGE  Pe;

  Pe.Pe32Plus    = true;
  // A base of 4 GiB puts a nonzero value in the upper half of the slot. The comparison below is
  // unmasked, so an adjustment of the low 32 bits alone would show.
  Pe.ImageBase   = 0x100000000ULL;
  Pe.Relocations = { { 0x18, 10, 0x100000000ULL + 0x40 } };
  auto  Image = Pe.Build ();

  ASSERT_EQ (LoadAndRelocate (Image), RETURN_SUCCESS);
  EXPECT_EQ (Context.Machine, IMAGE_FILE_MACHINE_X64);
  EXPECT_EQ (Peek (std::vector<uint8_t> (Loaded (), Loaded () + Image.size ()), Pe.TextRva () + 0x18, 8),
             (UINT64)(UINTN)Memory + 0x40);
}

TEST_F (PeCoffLoaderTest, TeImageRunsInPlaceOrRelocated)
{
  TEST_PE_IMAGE  Pe;

  Pe.ImageBase   = 0;
  Pe.Relocations = { { 0x10, 3, 0x55 } };
  auto  PeBytes = Pe.Build ();
  auto  Te      = FirmwareVolume::BuildTeImage (PeBytes, 0x820000, "Test.efi");

  ASSERT_EQ (Info (Te), RETURN_SUCCESS);
  EXPECT_TRUE (Context.TeImage);
  EXPECT_EQ (Context.ImageAddress, 0x820000U);
  EXPECT_EQ (PeCoffLoaderGetMachineType (Te.data ()), IMAGE_FILE_MACHINE_I386);

  // The displacement separates the load address from Memory, so an expectation that confused the
  // two would fail.
  ASSERT_EQ (LoadAndRelocate (Te, 0x100), RETURN_SUCCESS) << "LoadError " << Context.LoadError;

  // The slot held linked base + 0x55; it now holds the base the loaded
  // header implies + 0x55.
  EFI_TE_IMAGE_HEADER  Header;
  std::memcpy (&Header, Loaded (), sizeof (Header));
  // A TE image drops StrippedSize bytes from the front and puts its own 40-byte header there, so
  // an RVA lies Adjustment bytes earlier in memory. If 0x138 bytes were stripped, Adjustment is
  // 0x110 and RVA 0x400 is found at 0x2F0 from the TE header.
  UINT32  Adjustment = Header.StrippedSize - sizeof (EFI_TE_IMAGE_HEADER);
  UINT32  Slot;
  std::memcpy (&Slot, Loaded () + Pe.TextRva () + 0x10 - Adjustment, sizeof (Slot));
  // The base is set so that base + RVA gives the real address. It is therefore Adjustment below
  // the TE header and may point before the buffer.
  EXPECT_EQ (Header.ImageBase, (UINTN)Memory + 0x100 - Adjustment);
  EXPECT_EQ (Slot, (UINT32)(Header.ImageBase + 0x55));
  EXPECT_EQ (Context.EntryPoint, (UINTN)Memory + 0x100 + Pe.TextRva () - Adjustment);
}

// One refusal: Describe changes the builder's settings before the image is built, and Break
// patches the finished bytes. FailsInInfo picks the call under test; when false, the status may
// come from any of the three loader steps, and LoadError tells them apart.
struct BROKEN_IMAGE {
  const char                                *Name;
  std::function<void (TEST_PE_IMAGE &)>     Describe;
  std::function<void (std::vector<uint8_t> &, const TEST_PE_IMAGE &)>  Break;
  bool                                      FailsInInfo;
  RETURN_STATUS                             Status;
  UINT32                                    LoadError;
  UINTN                                     Displacement;
};

TEST_F (PeCoffLoaderTest, BrokenImagesAreRefusedWithTheirReason)
{
  // The PE signature is at 0x40, followed by 4 signature bytes and a 20-byte file header, so the
  // optional header starts at 0x58. The offsets added to it below fit PE32, whose optional header
  // is 224 bytes, and not PE32+.
  constexpr UINT32  kOptional = 0x40 + 24;
  const auto        Nothing   = [] (TEST_PE_IMAGE &) {};
  const auto        Intact    = [] (std::vector<uint8_t> &, const TEST_PE_IMAGE &) {};
  const BROKEN_IMAGE  Cases[] = {
    { "PE signature", Nothing, [] (auto &Image, auto &) { Image[0x40] = 'X'; },
      true, RETURN_UNSUPPORTED, IMAGE_ERROR_INVALID_PE_HEADER_SIGNATURE, 0 },
    { "optional header magic", Nothing, [] (auto &Image, auto &) { Poke (Image, kOptional, 2, 0x0107); },
      true, RETURN_UNSUPPORTED, IMAGE_ERROR_INVALID_PE_HEADER_SIGNATURE, 0 },
    { "optional header size", Nothing, [] (auto &Image, auto &) { Poke (Image, 0x40 + 20, 2, 200); },
      true, RETURN_UNSUPPORTED, IMAGE_ERROR_UNSUPPORTED, 0 },
    { "headers as large as the image", Nothing, [] (auto &Image, auto &) { Poke (Image, kOptional + 60, 4, Image.size ()); },
      true, RETURN_UNSUPPORTED, IMAGE_ERROR_UNSUPPORTED, 0 },
    { "section data past the file", Nothing, [] (auto &Image, auto &) { Poke (Image, kOptional + 224 + 16, 4, 0x10000); },
      true, RETURN_UNSUPPORTED, IMAGE_ERROR_IMAGE_READ, 0 },
    { "truncated file", Nothing, [] (auto &Image, auto &) { Image.resize (0x80); },
      true, RETURN_UNSUPPORTED, IMAGE_ERROR_IMAGE_READ, 0 },
    { "section beyond the image", Nothing, [] (auto &Image, auto &) { Poke (Image, kOptional + 224 + 8, 4, 0x10000); },
      false, RETURN_LOAD_ERROR, IMAGE_ERROR_SECTION_NOT_LOADED, 0 },
    { "relocation type 4", [] (auto &Pe) { Pe.Relocations = { { 0x10, 4, 0 } }; }, Intact,
      false, RETURN_UNSUPPORTED, IMAGE_ERROR_FAILED_RELOCATION, 0 },
    { "relocation block of size 0", [] (auto &Pe) { Pe.Relocations = { { 0x10, 3, 0 } }; },
      [] (auto &Image, auto &Pe) {
        // Data directory 5 is the relocation table, and its entry is at 0x58 + 96 + 40 = 0xE0. The
        // RVA read there serves directly as a file offset.
        uint32_t  Reloc = (uint32_t)Peek (Image, kOptional + 96 + 5 * 8, 4);
        // The block size follows the 4-byte page RVA. A walk that trusted a size of 0 would never
        // advance.
        Poke (Image, Reloc + 4, 4, 0);
      },
      false, RETURN_LOAD_ERROR, IMAGE_ERROR_FAILED_RELOCATION, 0 },
    { "relocation target outside the image", [] (auto &Pe) { Pe.Relocations = { { 0x10, 3, 0 } }; },
      [] (auto &Image, auto &Pe) {
        uint32_t  Reloc = (uint32_t)Peek (Image, kOptional + 96 + 5 * 8, 4);
        // The target becomes 0x7000 + 0x10 = 0x7010, beyond the image but within the 0x20000-byte
        // allocation. A missing check would not crash here; the expected status is what catches
        // it.
        Poke (Image, Reloc, 4, 0x7000);
      },
      false, RETURN_LOAD_ERROR, IMAGE_ERROR_FAILED_RELOCATION, 0 },
    { "relocation into the headers", [] (auto &Pe) { Pe.Relocations = { { 0x10, 3, 0 } }; },
      [] (auto &Image, auto &Pe) {
        uint32_t  Reloc = (uint32_t)Peek (Image, kOptional + 96 + 5 * 8, 4);
        // An entry holds its type in the top 4 bits and the page offset in the low 12, giving
        // 0x303C. With a page RVA of 0 that is the DOS header field locating the PE header.
        Poke (Image, Reloc + 8, 2, (3 << 12) | 0x3C);   // e_lfanew
      },
      false, RETURN_LOAD_ERROR, IMAGE_ERROR_FAILED_RELOCATION, 0 },
    { "TE header after a DOS header", Nothing,
      [] (auto &Image, auto &) { Poke (Image, 0x40, 2, 0x5A56); },
      true, RETURN_UNSUPPORTED, IMAGE_ERROR_INVALID_PE_HEADER_SIGNATURE, 0 },
    { "stripped relocations elsewhere", [] (auto &Pe) { Pe.RelocationsStripped = true; }, Intact,
      false, RETURN_INVALID_PARAMETER, IMAGE_ERROR_INVALID_IMAGE_ADDRESS, 0 },
    { "address off the section alignment", Nothing, Intact,
      false, RETURN_INVALID_PARAMETER, IMAGE_ERROR_INVALID_SECTION_ALIGNMENT, 0x20 },
  };

  for (const auto &Case : Cases) {
    TEST_PE_IMAGE  Pe;

    // Set before Describe so that a case can override it.
    Pe.ImageBase = 0x10000;
    Case.Describe (Pe);
    auto  Image = Pe.Build ();
    Case.Break (Image, Pe);

    RETURN_STATUS  Status = Case.FailsInInfo ? Info (Image) : LoadAndRelocate (Image, Case.Displacement);

    EXPECT_EQ (Status, Case.Status) << Case.Name;
    EXPECT_EQ (Context.LoadError, Case.LoadError) << Case.Name;
    // Freed per case because the next load overwrites the pointer, and set to null so that a case
    // ending in Info, or TearDown, does not free it twice.
    std::free (Memory);
    Memory = nullptr;
  }
}

TEST_F (PeCoffLoaderTest, MachineOfImagesInMemory)
{
  TEST_PE_IMAGE  Pe32, Pe32Plus;
  // The DOS signature with its two letters swapped and zeros after it, which matches neither a DOS
  // nor a TE header.
  UINT8          Garbage[64] = { 'Z', 'M' };

  Pe32Plus.Pe32Plus = true;
  auto  Image32 = Pe32.Build ();
  auto  Image64 = Pe32Plus.Build ();

  EXPECT_EQ (PeCoffLoaderGetMachineType (Image32.data ()), IMAGE_FILE_MACHINE_I386);
  EXPECT_EQ (PeCoffLoaderGetMachineType (Image64.data ()), IMAGE_FILE_MACHINE_X64);
  // Zero is the answer for memory that holds no recognised image.
  EXPECT_EQ (PeCoffLoaderGetMachineType (Garbage), 0);
  EXPECT_EQ (PeImagePdbName (Image32.data ()), nullptr);
}

} // namespace
