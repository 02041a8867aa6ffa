/** @file
  Tests of the hex dump, search and replace, language choice, growing
  strings and quote removal.
**/

#include <Guid/GlobalVariable.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

#include "ShellLibTestFixture.h"

#include <cstring>

namespace Kov::Test {
namespace {

using TextTest = ShellLibTest;

// Moves a pool text into a std::u16string and frees the pool buffer, so a caller must not touch
// the pointer afterwards. Null becomes "<null>", which keeps it apart from an empty text and
// avoids building a string from a null pointer.
std::u16string
TakeString (
  CHAR16  *Text
  )
{
  std::u16string  Result = (Text == nullptr) ? u"<null>" : Text;

  if (Text != nullptr) {
    PoolFree (Text);
  }

  return Result;
}

TEST_F (TextTest, HexDumpRowsAreExact) {
  UINT8  Data[20];

  // The bytes rise by 3 from 0x41, so index 16 holds 0x71 ('q') and index 19 holds 0x7A ('z').
  for (UINT8 Index = 0; Index < sizeof (Data); Index++) {
    Data[Index] = static_cast<UINT8>(0x41 + Index * 3);
  }

  // These values sit at the edges of what the text column shows: 0x7A appears as 'z', while 0x7B
  // and 0x1F each become a dot.
  Data[1]  = 0x7B;
  Data[2]  = 0x1F;
  Data[3]  = 0x7A;
  // The prefix comes from the pool because only the returned text is freed, not Prefix itself.
  CHAR16  *Prefix = static_cast<CHAR16 *>(PoolAllocCopy (sizeof (u"X\r\n"), u"X\r\n"));
  // Twenty bytes make a full row of 16 and a row of 4, whose hex part is padded so that both text
  // columns line up.
  EXPECT_EQ (
    TakeString (HexDumpAppendToString (Prefix, 0, 0, sizeof (Data), Data)),
    u"X\r\n"
    u"    00000000: 41 7B 1F 7A 4D 50 53 56-59 5C 5F 62 65 68 6B 6E  *A..zMPSVY\\_behkn*\r\n"
    u"    00000010: 71 74 77 7A                                      *qtwz*\r\n"
    );
}

TEST_F (TextTest, HexDumpOfNothingLeavesTheText) {
  EXPECT_EQ (TakeString (HexDumpAppendToString (nullptr, 0, 0, 0, nullptr)), u"<null>");
}

TEST_F (TextTest, SearchReplace) {
  struct Case {
    const CHAR16    *Source;
    const CHAR16    *Find;
    const CHAR16    *Replace;
    BOOLEAN         SkipAfterCaret;
    // In bytes, not characters: 8 leaves room for three characters and the terminator.
    UINTN           Size;
    EFI_STATUS      Status;
    std::u16string  Result;
  };
  // "a%a%" becomes "axyz", which needs 10 bytes with its terminator. At 8 bytes the replacement is
  // dropped whole, leaving "a", whereas plain text is cut at the last character that fits, so
  // "abcd" leaves "abc".
  const Case  Cases[] = {
    { u"1%a%2",   u"%a%", u"xyz", FALSE, 64, EFI_SUCCESS,           u"1xyz2"   },
    { u"%a%%a%",  u"%a%", u"",    FALSE, 64, EFI_SUCCESS,           u""        },
    { u"^%a%",    u"%a%", u"xyz", TRUE,  64, EFI_SUCCESS,           u"^%a%"    },
    { u"^%a%",    u"%a%", u"xyz", FALSE, 64, EFI_SUCCESS,           u"^xyz"    },
    { u"%a%",     u"%a%", u"xyz", TRUE,  64, EFI_SUCCESS,           u"xyz"     },
    { u"abcd",    u"q",   u"r",   FALSE, 10, EFI_SUCCESS,           u"abcd"    },
    { u"abcd",    u"q",   u"r",   FALSE, 8,  EFI_BUFFER_TOO_SMALL,  u"abc"     },
    { u"a%a%",    u"%a%", u"xyz", FALSE, 8,  EFI_BUFFER_TOO_SMALL,  u"a"       },
    { u"a%a%",    u"%a%", u"xyz", FALSE, 10, EFI_SUCCESS,           u"axyz"    },
    { u"",        u"%a%", u"xyz", FALSE, 64, EFI_INVALID_PARAMETER, u""        },
    { u"abc",     u"",    u"xyz", FALSE, 64, EFI_INVALID_PARAMETER, u""        },
  };

  for (const Case &Test : Cases) {
    SCOPED_TRACE (testing::Message () << "case " << (&Test - Cases));
    CHAR16  Destination[32];
    // The 0xCC fill lets the check below see a write past Size. The first character is then
    // cleared so that a rejected call, which may write nothing, still leaves a terminated text to
    // compare.
    std::memset (Destination, 0xCC, sizeof (Destination));
    Destination[0] = 0;
    EXPECT_EQ (TextSearchReplaceCopy (Test.Source, Destination, Test.Size, Test.Find, Test.Replace, Test.SkipAfterCaret), Test.Status);
    EXPECT_EQ (std::u16string (Destination), Test.Result);
    if (Test.Size < sizeof (Destination)) {
      // Nothing is written past the destination's size.
      EXPECT_EQ (Destination[Test.Size / 2], 0xCCCC);
    }
  }

  EXPECT_EQ (TextSearchReplaceCopy (u"a", nullptr, 8, u"a", u"b", FALSE), EFI_INVALID_PARAMETER);
}

TEST_F (TextTest, LanguageChoice) {
  struct Case {
    const char    *Platform;
    const CHAR8   *Language;
    std::string   Expected;
  };
  // The rows show the order of preference: a requested language first, where "fr" is enough to
  // find "fr-FR", then PlatformLang, then the first supported language when neither gives a match.
  const Case  Cases[] = {
    { "en-US", nullptr, "en-US" },
    { "de-DE", nullptr, "fr-FR" },
    { nullptr, nullptr, "fr-FR" },
    { "en-US", "fr",    "fr-FR" },
  };

  for (const Case &Test : Cases) {
    SCOPED_TRACE (testing::Message () << "case " << (&Test - Cases));
    if (Test.Platform != nullptr) {
      EXPECT_EQ (gRT->SetVariable (u"PlatformLang", &gEfiGlobalVariableGuid, FakeUefi::kDefaultVariableAttributes,
                                   std::strlen (Test.Platform) + 1, const_cast<char *>(Test.Platform)),
                 EFI_SUCCESS);
    } else {
      // A size of zero deletes the variable, so the value set by the row before cannot decide this
      // one.
      gRT->SetVariable (u"PlatformLang", &gEfiGlobalVariableGuid, 0, 0, nullptr);
    }

    CHAR8  *Best = BestLanguageWithPlatformDefault ("fr-FR;en-US", Test.Language);
    ASSERT_NE (Best, nullptr);
    EXPECT_EQ (std::string (Best), Test.Expected);
    PoolFree (Best);
  }
}

TEST_F (TextTest, GrowAppend) {
  CHAR16  *Text = nullptr;
  UINTN   Size  = 0;

  // A count of 0 appends the whole source; the later count of 2 takes only "de" from "defgh", and
  // a null source adds nothing.
  ASSERT_NE (GrowAppend (&Text, &Size, u"abc", 0), nullptr);
  EXPECT_GE (Size, sizeof (u"abc"));
  ASSERT_NE (GrowAppend (&Text, &Size, u"defgh", 2), nullptr);
  ASSERT_NE (GrowAppend (&Text, &Size, nullptr, 0), nullptr);
  EXPECT_EQ (std::u16string (Text), u"abcde");
  EXPECT_GE (Size, sizeof (u"abcde"));
  PoolFree (Text);

  // Without a size the buffer is exactly the characters and a terminator.
  Text = nullptr;
  ASSERT_NE (GrowAppend (&Text, nullptr, u"wxyz", 3), nullptr);
  // Three characters and a terminator take 8 bytes.
  EXPECT_EQ (Fake.LastPoolSize, 4U * sizeof (CHAR16));
  EXPECT_EQ (std::u16string (Text), u"wxy");
  PoolFree (Text);
}

TEST_F (TextTest, GrowAppendChecksItsArguments) {
  // The text lies on the stack, so each call has to stop at its assertion before trying to grow
  // it. The last one fails because "abcd" takes more than the 4 bytes claimed in Size.
  CHAR16  Fixed[] = u"abcd";
  CHAR16  *Text   = Fixed;
  UINTN   Size    = 4;

  EXPECT_ASSERTION (GrowAppend (nullptr, nullptr, u"a", 0), "Destination != ((void *) 0)");
  EXPECT_ASSERTION (GrowAppend (&Text, nullptr, u"a", 0), "CurrentSize != 0");
  EXPECT_ASSERTION (GrowAppend (&Text, &Size, u"a", 0), "DestinationStartSize <= *CurrentSize");
}

TEST_F (TextTest, CopyWithoutQuotes) {
  struct Case {
    const CHAR16      *Text;
    std::u16string    Expected;
  };
  // Single quotation marks vanish, even one without a partner, while a doubled one yields one
  // mark: x""y becomes x"y.
  const Case  Cases[] = {
    { u"\"a b\"",  u"a b"  },
    { u"x\"\"y",   u"x\"y" },
    { u"\"",       u""     },
    { u"plain",    u"plain" },
  };

  for (const Case &Test : Cases) {
    CHAR16  *Out = nullptr;
    ASSERT_EQ (CopyWithoutQuotes (&Out, Test.Text), EFI_SUCCESS);
    EXPECT_EQ (TakeString (Out), Test.Expected);
  }

  CHAR16  *Out = nullptr;
  EXPECT_EQ (CopyWithoutQuotes (&Out, nullptr), EFI_INVALID_PARAMETER);
}

} // namespace
} // namespace Kov::Test
