/** @file
  Unit tests of the variable readers.
**/

#include <Guid/GlobalVariable.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>

#include <FakeMachine.h>
#include <FakeUefi.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Kov::Test::FakeUefi;

// Stores variables in the fake's runtime services and reads them back through ReadVariableAlloc
// and the ASCII and wide string readers. A successful read gives a pool buffer that the test
// frees; a failed one must leave a null pointer, and a zero size where one is asked for. To fail
// at a chosen step, tests either replace the GetVariable entry or make the pool refuse. The string
// suites extend the same fixture with one shared case type, which holds the stored bytes and the
// text expected from them.
constexpr EFI_GUID  kVendorGuid = {
  0x1C0FFEE5, 0x1234, 0x4321, { 0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07 }
};

class ReadVariableTest : public ::testing::Test {
protected:
  FakeUefi    Fake;
};

TEST_F (ReadVariableTest, ReadsValueAndSize) {
  const UINT8  Data[] = { 1, 2, 3, 4, 5 };
  VOID         *Value;
  UINTN        Size;

  Fake.PutVariable (u"Blob", kVendorGuid, Data, sizeof (Data));

  ASSERT_EQ (ReadVariableAlloc (u"Blob", &kVendorGuid, &Value, &Size), EFI_SUCCESS);
  ASSERT_NE (Value, nullptr);
  EXPECT_EQ (Size, sizeof (Data));
  EXPECT_EQ (std::memcmp (Value, Data, sizeof (Data)), 0);
  EXPECT_EQ (Fake.LastPoolSize, sizeof (Data)) << "the buffer has the probed size";
  PoolFree (Value);

  ASSERT_EQ (ReadVariableAlloc (u"Blob", &kVendorGuid, &Value, nullptr), EFI_SUCCESS) << "the size is optional";
  PoolFree (Value);
}

TEST_F (ReadVariableTest, MissingVariableGivesNothing) {
  // Both outputs start with values other than the expected ones, so the checks show that a miss
  // writes them. The pointer is not dereferenced.
  VOID   *Value = reinterpret_cast<VOID *>(1);
  UINTN  Size   = 99;

  // A lookup by name alone would find this variable.
  Fake.PutVariable (u"Blob", gEfiGlobalVariableGuid, "x", 1);

  EXPECT_EQ (ReadVariableAlloc (u"Blob", &kVendorGuid, &Value, &Size), EFI_NOT_FOUND) << "same name, other GUID";
  EXPECT_EQ (Value, nullptr);
  EXPECT_EQ (Size, 0u);
  // The size probe already reports the miss, so no buffer is requested.
  EXPECT_EQ (Fake.PoolAllocateCalls, 0u);
}

TEST_F (ReadVariableTest, ProbeErrorsAreReturnedAsTheyAre) {
  VOID   *Value;
  UINTN  Size;

  // A lambda without captures converts to the plain function pointer that the service table holds.
  Fake.RuntimeServices.GetVariable = [] (CONST CHAR16 *, CONST EFI_GUID *, UINT32 *, UINTN *, VOID *) EFIAPI -> EFI_STATUS {
                                       return EFI_DEVICE_ERROR;
                                     };

  // An error other than a too-small buffer ends the read at the probe, and the caller gets that
  // status unchanged.
  EXPECT_EQ (ReadVariableAlloc (u"Blob", &kVendorGuid, &Value, &Size), EFI_DEVICE_ERROR);
  EXPECT_EQ (Value, nullptr);
  EXPECT_EQ (Size, 0u);
}

TEST_F (ReadVariableTest, FailedSecondReadFreesTheBuffer) {
  const UINT8  Data[] = { 1, 2, 3 };
  VOID         *Value;
  UINTN        Size;

  Fake.PutVariable (u"Blob", kVendorGuid, Data, sizeof (Data));

  //
  // The probe (no buffer) is answered; the read into the buffer fails.
  //
  Fake.RuntimeServices.GetVariable = [] (CONST CHAR16 *Name, CONST EFI_GUID *Guid, UINT32 *Attributes, UINTN *DataSize,
                                         VOID *Buffer) EFIAPI -> EFI_STATUS {
                                       // The buffer tells the two calls apart: null for the size
                                       // probe, non-null for the read.
                                       if (Buffer != nullptr) {
                                         return EFI_DEVICE_ERROR;
                                       }

                                       // Without captures the lambda can't name the fixture's
                                       // Fake, so it reaches the fake through Current ().
                                       return FakeUefi::Current ().GetVariable (Name, Guid, Attributes, DataSize, Buffer);
                                     };

  EXPECT_EQ (ReadVariableAlloc (u"Blob", &kVendorGuid, &Value, &Size), EFI_DEVICE_ERROR);
  EXPECT_EQ (Value, nullptr);
  EXPECT_EQ (Size, 0u);
  // One allocation made and none live means that the reader itself freed the buffer after the
  // failed read.
  EXPECT_EQ (Fake.PoolAllocateCalls, 1u);
  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

TEST_F (ReadVariableTest, ContractViolationsAreAssertions) {
  const UINT8  Data[] = { 1 };
  VOID         *Value;

  // The three pointers share one assertion, so a null in any of them gives this same text.
  EXPECT_ASSERTION (
    ReadVariableAlloc (nullptr, &kVendorGuid, &Value, nullptr),
    "Name != ((void *) 0) && Guid != ((void *) 0) && Value != ((void *) 0)"
    );

  Fake.PutVariable (u"Blob", kVendorGuid, Data, sizeof (Data));
  // The variable exists, so the probe succeeds and the allocation is the step that fails. This
  // case is an assertion, not a returned status.
  Fake.FailAllocationsAfter (0);
  EXPECT_ASSERTION (ReadVariableAlloc (u"Blob", &kVendorGuid, &Value, nullptr), "*Value != ((void *) 0)");
}

//
// Values read as strings.
//
struct StringValueCase {
  // Becomes part of the test's name, so it must be unique within its suite and made of letters and
  // digits.
  const char            *Label;
  // The variable's exact bytes; a terminator is present only if the case puts one there.
  std::vector<UINT8>    Stored;
  std::u16string        Expected;     // the string read, in CHAR16 for both widths
};

// Keeps NUL bytes that lie inside Text, because it copies by length and not up to the first NUL.
std::vector<UINT8>
Bytes (
  const std::string  &Text
  )
{
  return std::vector<UINT8>(Text.begin (), Text.end ());
}

// Copies the characters in the host's byte order without adding a terminator: four characters give
// 8 bytes.
std::vector<UINT8>
WideBytes (
  const std::u16string  &Text
  )
{
  std::vector<UINT8>  Result (Text.size () * sizeof (CHAR16));

  std::memcpy (Result.data (), Text.data (), Result.size ());
  return Result;
}

// The parameter comes from WithParamInterface because the fixture already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class AsciiStringValueTest : public ReadVariableTest, public ::testing::WithParamInterface<StringValueCase> {};

TEST_P (AsciiStringValueTest, ReadsOnlyTerminatedValues) {
  const StringValueCase  &Case = GetParam ();
  CHAR8                  *Value;

  Fake.PutVariable (u"PlatformLang", gEfiGlobalVariableGuid, Case.Stored.data (), Case.Stored.size ());
  // A NUL anywhere within the size counts, not just one in the last byte.
  EXPECT_EQ (
    IsTerminatedAsciiValue (Case.Stored.data (), Case.Stored.size ()),
    std::memchr (Case.Stored.data (), 0, Case.Stored.size ()) != nullptr
    );

  // An unterminated value is still a success: the caller gets an empty string, which it must free
  // like any other.
  ASSERT_EQ (ReadVariableAsciiString (u"PlatformLang", &gEfiGlobalVariableGuid, &Value), EFI_SUCCESS);
  ASSERT_NE (Value, nullptr);
  EXPECT_EQ (std::u16string (Value, Value + std::strlen (Value)), Case.Expected);
  PoolFree (Value);
  // Also shows that an unterminated value's raw buffer does not stay allocated behind the empty
  // string.
  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

// The explicit lengths decide what is stored. Length 6 takes in the literal's own NUL after
// "en-US"; length 5 of "en\0US" ends at the S, so its only NUL is inside. Without a length the
// text stops before the NUL and 5 bytes are stored.
INSTANTIATE_TEST_SUITE_P (
  Values,
  AsciiStringValueTest,
  ::testing::Values (
               StringValueCase { "Terminated", Bytes (std::string ("en-US", 6)), u"en-US" },
               StringValueCase { "NulInside", Bytes (std::string ("en\0US", 5)), u"en" },
               StringValueCase { "Unterminated", Bytes ("en-US"), u"" },
               StringValueCase { "OneByteNoNul", Bytes ("e"), u"" }
               ),
  [] (const auto &Info) { return std::string (Info.param.Label); }
  );

class WideStringValueTest : public ReadVariableTest, public ::testing::WithParamInterface<StringValueCase> {};

TEST_P (WideStringValueTest, ReadsOnlyTerminatedValues) {
  const StringValueCase  &Case = GetParam ();
  CHAR16                 *Value;

  Fake.PutVariable (u"path", kVendorGuid, Case.Stored.data (), Case.Stored.size ());

  ASSERT_EQ (ReadVariableWideString (u"path", &kVendorGuid, &Value), EFI_SUCCESS);
  ASSERT_NE (Value, nullptr);
  // This constructor reads up to the first zero character, so it relies on the reader giving a
  // terminated string.
  EXPECT_EQ (std::u16string (Value), Case.Expected);
  PoolFree (Value);
  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

// The sizes are 12, 8, 5 and 1 bytes. Five bytes hold two whole characters, neither of them zero,
// and one byte holds none, so both read as an empty string.
INSTANTIATE_TEST_SUITE_P (
  Values,
  WideStringValueTest,
  ::testing::Values (
               StringValueCase { "Terminated", WideBytes (std::u16string (u"fs0:\\", 6)), u"fs0:\\" },
               StringValueCase { "Unterminated", WideBytes (u"fs0:"), u"" },
               //
               // A lone NUL byte after the text is half a character: not a
               // terminator.
               //
               StringValueCase { "HalfTerminator", [] { auto B = WideBytes (u"ab"); B.push_back (0); return B; }(), u"" },
               StringValueCase { "OneByte", std::vector<UINT8>{ 0 }, u"" }
               ),
  [] (const auto &Info) { return std::string (Info.param.Label); }
  );

TEST_F (ReadVariableTest, StringReadersReportMissingVariables) {
  // Starts non-null, as Wide does below, so that the null checks show the readers cleared them.
  CHAR8   *Ascii = reinterpret_cast<CHAR8 *>(1);
  CHAR16  *Wide  = reinterpret_cast<CHAR16 *>(2);

  EXPECT_EQ (ReadVariableAsciiString (u"PlatformLang", &gEfiGlobalVariableGuid, &Ascii), EFI_NOT_FOUND);
  EXPECT_EQ (Ascii, nullptr);
  EXPECT_EQ (ReadVariableWideString (u"path", &kVendorGuid, &Wide), EFI_NOT_FOUND);
  EXPECT_EQ (Wide, nullptr);
}

TEST_F (ReadVariableTest, TerminationChecksOfNullValues) {
  // The size claims 4 bytes, so the null pointer itself has to be rejected before anything is
  // read.
  EXPECT_FALSE (IsTerminatedAsciiValue (nullptr, 4));
  EXPECT_FALSE (IsTerminatedWideValue (nullptr, 4));
  EXPECT_FALSE (IsTerminatedAsciiValue ("", 0)) << "no byte, no terminator";
}

} // namespace
