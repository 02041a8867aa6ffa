/** @file
  The device-path quick sort against std::sort, and the collation compares,
  over a fake collation protocol and a fake device-path to text protocol.

  A fake path is a media file-path node whose name is the path's text; a
  path whose first node is of another kind has no text.  The fake StriColl
  folds ASCII letters to upper case.
**/

#include <Library/SortLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/DevicePath.h>
#include <Protocol/DevicePathToText.h>
#include <Protocol/UnicodeCollation.h>

#include <FakeMachine.h>
#include <FakeUefi.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../SortLibInternal.h"

namespace {

using Kov::Test::FakeUefi;

// Checks the collation compares and the quick sort against fakes that keep their records in
// globals: FakeStriColl counts its calls, and FakePathToText notes the flags of each request and
// copies the name out of a FAKE_PATH node. SetUp drops the library's cached protocol, clears those
// records and installs the fakes, so each test starts with a fresh lookup. The sort tests hand
// their arrays to ExpectSortedLikeStdSort, which compares sort keys rather than pointers. Several
// tests also check that no pool allocation is left, because path texts and the sort's scratch
// element come from the pool.
std::u16string
Folded (
  std::u16string  Text
  )
{
  for (char16_t &Character : Text) {
    if (Character >= u'a' && Character <= u'z') {
      Character = static_cast<char16_t>(Character - u'a' + u'A');
    }
  }

  return Text;
}

unsigned  mStriCollCalls;

INTN
EFIAPI
FakeStriColl (
  IN EFI_UNICODE_COLLATION_PROTOCOL  *This,
  IN CONST CHAR16                    *Str1,
  IN CONST CHAR16                    *Str2
  )
{
  mStriCollCalls++;
  // After folding, the order is that of the UTF-16 code units. Only the sign of the result has a
  // meaning.
  return Folded (Str1).compare (Folded (Str2));
}

EFI_UNICODE_COLLATION_PROTOCOL  mFakeCollation = {
  FakeStriColl, nullptr, nullptr, nullptr, nullptr, nullptr, const_cast<CHAR8 *>("en")
};

struct TEXT_REQUEST {
  BOOLEAN    DisplayOnly;
  BOOLEAN    AllowShortcuts;
};

// One entry per conversion asked for, including those that give no text, so its size shows how
// often the library called the protocol.
std::vector<TEXT_REQUEST>  mTextRequests;

CHAR16 *
EFIAPI
FakePathToText (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN BOOLEAN                         DisplayOnly,
  IN BOOLEAN                         AllowShortcuts
  )
{
  mTextRequests.push_back ({ DisplayOnly, AllowShortcuts });
  if (DevicePath->Type != MEDIA_DEVICE_PATH || DevicePath->SubType != MEDIA_FILEPATH_DP) {
    return nullptr;
  }

  // The node length is stored as two little-endian bytes and includes the 4-byte node header, so
  // the text takes Length - 4 bytes.
  const UINTN  Length = DevicePath->Length[0] | (DevicePath->Length[1] << 8);
  VOID         *Text  = nullptr;
  // The text has to come from the boot services pool: the library frees it with PoolFree, and
  // LiveAllocations can then show a text that was not freed.
  if (EFI_ERROR (gBS->AllocatePool (EfiBootServicesData, Length - sizeof (EFI_DEVICE_PATH_PROTOCOL), &Text))) {
    return nullptr;
  }

  // The copied bytes include the terminator, because FAKE_PATH stores the name with its NUL.
  std::memcpy (Text, DevicePath + 1, Length - sizeof (EFI_DEVICE_PATH_PROTOCOL));
  return static_cast<CHAR16 *>(Text);
}

EFI_DEVICE_PATH_TO_TEXT_PROTOCOL  mFakePathToText = { nullptr, FakePathToText };

//
// A device path in test-owned storage; Text empty means a path without a
// text (a hardware vendor node).
//
class FAKE_PATH {
public:
  explicit FAKE_PATH (
    std::optional<std::u16string>  Text
    ) : mText (Text)
  {
    const std::u16string  Name     = Text.value_or (u"");
    const size_t          NameSize = (Name.size () + 1) * sizeof (CHAR16);
    // For u"Fs(A)" the name takes (5 + 1) * 2 = 12 bytes and the node 4 + 12 = 16. A vendor node
    // is the header and a 16-byte GUID, left as zeros here.
    const size_t          Length   = Text ? 4 + NameSize : 4 + 16;

    // The extra 4 bytes hold the end node. The resize fills them with zeros, so the high byte of
    // the end node's length needs no store.
    mBytes.resize (Length + 4);
    mBytes[0] = Text ? MEDIA_DEVICE_PATH : HARDWARE_DEVICE_PATH;
    mBytes[1] = Text ? MEDIA_FILEPATH_DP : HW_VENDOR_DP;
    mBytes[2] = static_cast<UINT8>(Length);
    mBytes[3] = static_cast<UINT8>(Length >> 8);
    if (Text) {
      std::memcpy (&mBytes[4], Name.c_str (), NameSize);
    }

    mBytes[Length]     = END_DEVICE_PATH_TYPE;
    mBytes[Length + 1] = END_ENTIRE_DEVICE_PATH_SUBTYPE;
    mBytes[Length + 2] = 4;
  }

  EFI_DEVICE_PATH_PROTOCOL *
  Path ()
  {
    return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(mBytes.data ());
  }

  // The text the fake protocol gives for the path, if any.
  const std::optional<std::u16string> &
  Text () const
  {
    return mText;
  }

private:
  std::optional<std::u16string>    mText;
  std::vector<UINT8>               mBytes;
};

class SortLibTest : public ::testing::Test {
protected:
  void
  SetUp () override
  {
    // The cache is a static of the library and outlives a test, so it is dropped before this
    // test's protocols go in.
    SortLibForgetCollation ();
    mStriCollCalls = 0;
    mTextRequests.clear ();
    EFI_HANDLE  Handle = Uefi.CreateHandle ();
    Uefi.InstallProtocol (Handle, &mFakePathToText);
    // Read during SetUp, so a derived fixture has to change the flag before it calls this
    // function.
    if (InstallCollation) {
      Uefi.InstallProtocol (Handle, &mFakeCollation);
    }
  }

  void
  TearDown () override
  {
    // A later test must not see this test's cached protocol.
    SortLibForgetCollation ();
  }

  INTN
  ComparePaths (
    EFI_DEVICE_PATH_PROTOCOL  *First,
    EFI_DEVICE_PATH_PROTOCOL  *Second
    )
  {
    // The compare takes pointers to array elements, so the addresses of the two parameters stand
    // in for two array slots.
    return CompareDevicePathsByText (&First, &Second);
  }

  bool       InstallCollation = true;
  FakeUefi   Uefi;
};

// Reduces a compare result to -1, 0 or 1, since StriColl promises only the sign: 7 gives 1 - 0 = 1
// and -7 gives 0 - 1 = -1.
INTN
SignOf (
  INTN  Value
  )
{
  return (Value > 0) - (Value < 0);
}

TEST_F (SortLibTest, CollationCompareFollowsStriCollOfThePointedStrings) {
  struct {
    const CHAR16    *First;
    const CHAR16    *Second;
    INTN            Sign;
  } const  Cases[] = {
    { u"FS0:", u"fs0:", 0 },
    { u"abc", u"ABD", -1 },
    { u"b", u"A", 1 },
    { u"", u"a", -1 },
  };

  for (const auto &Case : Cases) {
    SCOPED_TRACE (std::string (Case.First, Case.First + std::char_traits<char16_t>::length (Case.First)));
    EXPECT_EQ (SignOf (CollationCompare (&Case.First, &Case.Second)), Case.Sign);
  }

  // One StriColl call per case, even for equal or empty strings.
  EXPECT_EQ (mStriCollCalls, ARRAY_SIZE (Cases));
}

TEST_F (SortLibTest, CollationProtocolIsLocatedOnceAndKept) {
  // Static because the lambda below must convert to a plain function pointer and so cannot capture
  // a local. The explicit reset covers repeated runs in one process.
  static unsigned  CollationLookups;

  CollationLookups              = 0;
  Uefi.BootServices.LocateProtocol =
    [](CONST EFI_GUID *Protocol, VOID *Registration, VOID **Interface) EFIAPI -> EFI_STATUS {
      // Only lookups of the collation protocol are counted; the path compare below may look up
      // other protocols, such as the one for texts.
      if (std::memcmp (Protocol, &gEfiUnicodeCollation2ProtocolGuid, sizeof (EFI_GUID)) == 0) {
        CollationLookups++;
      }

      return FakeUefi::Current ().LocateProtocol (Protocol, Registration, Interface);
    };

  const CHAR16  *Name = u"a";
  CollationCompare (&Name, &Name);
  CollationCompare (&Name, &Name);
  FAKE_PATH  Path (u"PciRoot(0x0)");
  // The path compare goes through the same cache as the string compare, so it adds no second
  // lookup.
  ComparePaths (Path.Path (), Path.Path ());
  EXPECT_EQ (CollationLookups, 1u);
}

TEST_F (SortLibTest, CompareDevicePathsByTextOrdersNullsMissingTextsAndTexts) {
  FAKE_PATH  Lower (u"PciRoot(0x0)/Pci(0x1,0x1)/Ata(0x0)");
  FAKE_PATH  Upper (u"PCIROOT(0X0)/PCI(0X1,0X1)/ATA(0X0)");
  FAKE_PATH  Later (u"PciRoot(0x0)/Pci(0x2,0x0)");
  FAKE_PATH  NoText (std::nullopt);
  FAKE_PATH  OtherNoText (std::nullopt);

  struct {
    const char                  *Name;
    EFI_DEVICE_PATH_PROTOCOL    *First;
    EFI_DEVICE_PATH_PROTOCOL    *Second;
    INTN                        Sign;
    // Conversions expected from one compare. It is 0 when a null path decides the result, and 2
    // otherwise, because both texts are fetched before either is tested.
    size_t                      TextRequests;
  } const  Cases[] = {
    { "both null",                 nullptr,           nullptr,               0,  0 },
    { "first null",                nullptr,           Lower.Path (),         -1, 0 },
    { "second null",               Lower.Path (),     nullptr,               1,  0 },
    { "texts differing in case",   Lower.Path (),     Upper.Path (),         0,  2 },
    { "first text sorts first",    Lower.Path (),     Later.Path (),         -1, 2 },
    { "second text sorts first",   Later.Path (),     Upper.Path (),         1,  2 },
    { "first without text",        NoText.Path (),    Lower.Path (),         -1, 2 },
    { "second without text",       Lower.Path (),     NoText.Path (),        1,  2 },
    { "neither has a text",        NoText.Path (),    OtherNoText.Path (),   -1, 2 },
  };

  for (const auto &Case : Cases) {
    SCOPED_TRACE (Case.Name);
    // Emptied for each case, so the count below belongs to a single compare.
    mTextRequests.clear ();
    EXPECT_EQ (SignOf (ComparePaths (Case.First, Case.Second)), Case.Sign);
    EXPECT_EQ (mTextRequests.size (), Case.TextRequests);
    for (const TEXT_REQUEST &Request : mTextRequests) {
      // The library must ask for the full text without shortcuts, so both flags are false.
      EXPECT_FALSE (Request.DisplayOnly);
      EXPECT_FALSE (Request.AllowShortcuts);
    }

    // Both texts are freed.
    EXPECT_EQ (Uefi.LiveAllocations (), 0u);
  }
}

//
// Sorts Paths with SortLibQuickSort and checks the result against std::sort
// by the same order: a permutation of the input, null paths first, then
// paths without a text, then texts in StriColl order.  Equal texts may come
// in any order, so the check compares sort keys.
//
void
ExpectSortedLikeStdSort (
  std::vector<FAKE_PATH *>  Paths
  )
{
  // Pairs compare by rank first and by text only within a rank, so std::sort on these keys gives
  // the order the library should produce.
  auto  KeyOf = [](const FAKE_PATH *Path) {
                  // Rank 0 null, 1 no text, 2 text; then the folded text.
                  if (Path == nullptr) {
                    return std::make_pair (0, std::u16string ());
                  }

                  return Path->Text () ? std::make_pair (2, Folded (*Path->Text ())) : std::make_pair (1, std::u16string ());
                };

  std::vector<VOID *>  Buffer;
  Buffer.reserve (Paths.size () + 1);   // a real array even when empty
  for (FAKE_PATH *Path : Paths) {
    Buffer.push_back (Path == nullptr ? nullptr : Path->Path ());
  }

  std::vector<VOID *>  Input = Buffer;
  SortLibQuickSort (Buffer.data (), Buffer.size ());

  // Sorting both arrays by address makes them comparable as multisets, so a lost or doubled
  // element shows up even when its text equals another's.
  std::vector<VOID *>  SortedInput = Input;
  std::vector<VOID *>  SortedOutput = Buffer;
  std::sort (SortedInput.begin (), SortedInput.end ());
  std::sort (SortedOutput.begin (), SortedOutput.end ());
  // This has to stop the function: the search below dereferences its result, which is valid only
  // when each output element also occurs in Paths.
  ASSERT_EQ (SortedOutput, SortedInput) << "not a permutation of the input";

  std::vector<std::pair<int, std::u16string> >  Expected;
  for (const FAKE_PATH *Path : Paths) {
    Expected.push_back (KeyOf (Path));
  }

  std::sort (Expected.begin (), Expected.end ());

  std::vector<std::pair<int, std::u16string> >  Actual;
  for (VOID *Element : Buffer) {
    // Maps the sorted pointer back to its path. If a path occurs more than once, the first match
    // will do, since the same path has the same key.
    auto  Found = std::find_if (Paths.begin (), Paths.end (), [Element](FAKE_PATH *Path) {
                    return (Path == nullptr) ? Element == nullptr : Element == Path->Path ();
                  });
    Actual.push_back (KeyOf (*Found));
  }

  EXPECT_EQ (Actual, Expected);
}

TEST_F (SortLibTest, QuickSortOfFixedArrays) {
  FAKE_PATH  A (u"Fs(A)");
  FAKE_PATH  LowerA (u"fs(a)");
  // B and C are built out of order in the cases below, so the input order alone cannot produce the
  // expected result.
  FAKE_PATH  B (u"Fs(B)");
  FAKE_PATH  C (u"Fs(C)");
  FAKE_PATH  NoText (std::nullopt);

  struct {
    const char                  *Name;
    std::vector<FAKE_PATH *>    Paths;
  } const  Cases[] = {
    { "empty",                        {} },
    { "one element",                  { &B } },
    { "already sorted",               { &A, &B, &C } },
    { "reversed",                     { &C, &B, &A } },
    { "null entries sort first",      { &B, nullptr, &A, nullptr } },
    { "texts differing in case",      { &LowerA, &B, &A, &LowerA } },
    { "path without a text",          { &C, &NoText, nullptr, &A } },
  };

  for (const auto &Case : Cases) {
    SCOPED_TRACE (Case.Name);
    ExpectSortedLikeStdSort (Case.Paths);
  }

  // The texts and the scratch element are all freed.
  EXPECT_EQ (Uefi.LiveAllocations (), 0u);
}

TEST_F (SortLibTest, QuickSortMatchesStdSortOnRandomArrays) {
  //
  // Texts from a small alphabet in mixed case, so that equal texts, texts
  // equal but for case, nulls and paths without a text all occur.
  //
  std::mt19937                             Random (5);
  // The pool owns the paths. The arrays below hold plain pointers into it and often repeat a path.
  std::vector<std::unique_ptr<FAKE_PATH> > Pool;
  for (int Index = 0; Index < 24; Index++) {
    std::u16string  Text = u"PciRoot(0x0)/";
    // One to three letters from a to c, each in either case. That makes 3 + 9 + 27 = 39 texts once
    // case is ignored, few enough for 24 draws to collide often.
    for (int Length = 1 + Random () % 3; Length > 0; Length--) {
      const char16_t  Letter = static_cast<char16_t>(u'a' + Random () % 3);
      Text.push_back ((Random () % 2) ? Letter : static_cast<char16_t>(Letter - u'a' + u'A'));
    }

    Pool.push_back (std::make_unique<FAKE_PATH>(Text));
  }

  Pool.push_back (std::make_unique<FAKE_PATH>(std::nullopt));

  for (int Round = 0; Round < 200; Round++) {
    SCOPED_TRACE (Round);
    // Between 0 and 39 elements, so empty and one-element arrays can occur too.
    std::vector<FAKE_PATH *>  Paths (Random () % 40);
    for (FAKE_PATH *&Path : Paths) {
      // With 25 paths in the pool, Pick runs from 0 to 26; 25 and 26 lie past the pool and give a
      // null entry.
      const unsigned  Pick = Random () % (Pool.size () + 2);
      Path = (Pick < Pool.size ()) ? Pool[Pick].get () : nullptr;
    }

    ExpectSortedLikeStdSort (Paths);
    // A failed ASSERT in the helper returns only from the helper, so this check is what ends the
    // rounds after the first failure.
    ASSERT_FALSE (HasFailure ());
  }

  EXPECT_EQ (Uefi.LiveAllocations (), 0u);
}

TEST_F (SortLibTest, QuickSortAssertsOnMissingBuffers) {
  FAKE_PATH  A (u"a");
  FAKE_PATH  B (u"b");
  VOID       *Paths[] = { B.Path (), A.Path () };
  // A valid scratch element, so that the missing array is the only thing the core can assert on.
  VOID       *Scratch = nullptr;

  EXPECT_ASSERTION (SortLibQuickSort (nullptr, 2), "BufferToSort != ((void *) 0)");
  EXPECT_ASSERTION (SortLibQuickSortCore (nullptr, 2, &Scratch), "BufferToSort != ((void *) 0)");
  EXPECT_ASSERTION (SortLibQuickSortCore (Paths, 2, nullptr), "Buffer != ((void *) 0)");

  // The next allocation fails, which is the sort's scratch element; the array itself is valid
  // here.
  Uefi.FailAllocationsAfter (0);
  EXPECT_ASSERTION (SortLibQuickSort (Paths, 2), "Buffer != ((void *) 0)");
}

// Runs with the text protocol installed but no collation protocol, so the library's lookup fails.
// The flag is cleared before the base SetUp, which reads it.
class SortLibWithoutCollationTest : public SortLibTest {
protected:
  void
  SetUp () override
  {
    InstallCollation = false;
    SortLibTest::SetUp ();
  }
};

TEST_F (SortLibWithoutCollationTest, MissingCollationProtocolAsserts) {
  const CHAR16  *Name = u"a";
  FAKE_PATH     Path (u"PciRoot(0x0)");

  EXPECT_ASSERTION (CollationCompare (&Name, &Name), "!EFI_ERROR (Status)");
  // The log must also carry the status by name, which the assertion text above does not show.
  EXPECT_NE (Kov::Test::Machine ().DebugLog ().find ("ASSERT_EFI_ERROR (Status = Not Found)"), std::string::npos);

  // Null paths are ordered without the protocol.
  EXPECT_EQ (ComparePaths (nullptr, Path.Path ()), -1);
  // The failed lookup was not cached, so this compare looks again and asserts again.
  EXPECT_ASSERTION (ComparePaths (Path.Path (), Path.Path ()), "!EFI_ERROR (Status)");
}

} // namespace
