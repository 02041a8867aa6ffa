/** @file
  The text rules of date, time, timezone and map: which texts look like a
  date or a time, the values of their fields, and how a device's name list
  is searched and a new map name is checked.
**/

#include <Library/MemoryAllocationLib.h>
#include <Library/ShellLevel2CommandsLib.h>

#include "CommandsTestFixture.h"
#include "Level2Clock.h"
#include "MapInternal.h"

namespace Kov::Test {
namespace {

// Checks the text helpers behind the clock and map commands by calling them directly, without
// running a command line. The clock and map-name tests need no shell and use plain TEST, while the
// list search runs in a fixture that registers the commands and picks a collation first. Tables
// hold the inputs beside the expected answers, and a failing row is identified by its text.
TEST (ClockTextTest, TimeLikeTextNeedsDigitsAndTheRightSeparatorCount) {
  struct {
    const char16_t    *Text;
    CHAR16            Separator;
    // Min and Max bound the number of separators, not of fields: 12/31/99 has two slashes and fits
    // 2 to 2, 12/31 has one and does not.
    UINTN             Min;
    UINTN             Max;
    // Allows a single leading minus; a second one fails even when this is TRUE.
    BOOLEAN           Minus;
    BOOLEAN           Expected;
  } const  Cases[] = {
    { u"12/31/99",   u'/', 2, 2, FALSE, TRUE  },
    { u"12/31",      u'/', 2, 2, FALSE, FALSE },
    { u"1/2/3/4",    u'/', 2, 2, FALSE, FALSE },
    { u"2024-01-01", u'/', 2, 2, FALSE, FALSE },
    { u"/1/2",       u'/', 2, 2, FALSE, FALSE },
    { u"10:5",       u':', 1, 2, FALSE, TRUE  },
    { u"10",         u':', 1, 2, FALSE, FALSE },
    { u"10:5:7",     u':', 1, 2, FALSE, TRUE  },
    { u"-3:30",      u':', 1, 1, TRUE,  TRUE  },
    { u"-3:30",      u':', 1, 1, FALSE, FALSE },
    { u"--3:30",     u':', 1, 1, TRUE,  FALSE },
    { u"",           u':', 0, 1, TRUE,  FALSE },
  };

  for (const auto &Case : Cases) {
    EXPECT_EQ (IsTimeLikeText (reinterpret_cast<const CHAR16 *>(Case.Text), Case.Separator, Case.Min, Case.Max,
                               Case.Minus), Case.Expected)
      << std::string (Case.Text, Case.Text + std::char_traits<char16_t>::length (Case.Text));
  }
}

TEST (ClockTextTest, FieldsAreDecimalAndTooLargeOnesStayOutOfRange) {
  // The last two arguments are the default for a missing field and the largest value accepted; the
  // index before them counts from 0.
  EXPECT_EQ (Level2ClockField (u"12/31/1999", u'/', 0, 0xFF, 0xFF), 12u);
  EXPECT_EQ (Level2ClockField (u"12/31/1999", u'/', 2, 0xFFFF, 0xFFFF), 1999u);
  EXPECT_EQ (Level2ClockField (u"010:05", u':', 1, 0xFF, 0xFF), 5u);
  EXPECT_EQ (Level2ClockField (u"10:5", u':', 2, 0, 0xFF), 0u) << "a missing field gives its default";
  EXPECT_EQ (Level2ClockField (u"12//99", u'/', 1, 0xFF, 0xFF), 0xFFu) << "an empty field counts as missing";
  // A value above the limit comes back as limit + 1, here 0x100, so a caller can still tell it is
  // out of range; cut to 8 bits, 257 would pass as 1.
  EXPECT_EQ (Level2ClockField (u"257/1/2024", u'/', 0, 0xFF, 0xFF), 0x100u) << "not cut to 1";
  // This number does not fit in 64 bits either, so the result must settle at limit + 1 and not
  // wrap round to something plausible.
  EXPECT_EQ (Level2ClockField (u"99999999999999999999999/1", u'/', 0, 0xFF, 0xFF), 0x100u);
}

class MapTextTest : public ShellCommandTest {
protected:
  MapTextTest () : ShellCommandTest (ShellLevel2CommandsRegister, ShellLevel2CommandsUnregister)
  {
    // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_EQ (PickCollationForLanguage (), EFI_SUCCESS);
  }
};

// The exact search minds case and the pattern search does not, as the fs0: rows show. With Strip,
// FS finds FS0: and an empty target finds 12:, of which nothing is left; the match handed back is
// still the whole item.
TEST_F (MapTextTest, SearchesItemsExactlyOrByPatternWithOrWithoutDigits) {
  struct {
    const char16_t    *List;
    const char16_t    *Target;
    BOOLEAN           Wildcards;
    BOOLEAN           Strip;
    const char16_t    *Match;       // null when nothing matches
  } const  Cases[] = {
    { u"FS0:;HD0a65535a1:",   u"FS0:",  FALSE, FALSE, u"FS0:"          },
    { u"FS0:;HD0a65535a1:",   u"fs0:",  FALSE, FALSE, nullptr          },
    { u"FS0:;HD0a65535a1:",   u"fs0:",  TRUE,  FALSE, u"FS0:"          },
    { u"FS0:;HD0a65535a1:",   u"fs0",   TRUE,  FALSE, nullptr          },
    { u"FS0:;HD0a65535a1:",   u"FS",    FALSE, TRUE,  u"FS0:"          },
    { u"HD0a65535a1:;FS12:",  u"hd*",   TRUE,  TRUE,  u"HD0a65535a1:"  },
    { u"BLK3:",               u"BLK",   FALSE, TRUE,  u"BLK3:"         },
    { u";;FS0:;;x:",          u"x:",    FALSE, FALSE, u"x:"            },
    { u"12:",                 u"",      FALSE, TRUE,  u"12:"           },
    { u"",                    u"FS",    FALSE, TRUE,  nullptr          },
  };

  for (const auto &Case : Cases) {
    CHAR16   *Match = nullptr;
    BOOLEAN  Found  = SearchMapList (reinterpret_cast<const CHAR16 *>(Case.List),
                                     reinterpret_cast<const CHAR16 *>(Case.Target), &Match, Case.Wildcards, Case.Strip);

    SCOPED_TRACE (std::string (Case.Target, Case.Target + std::char_traits<char16_t>::length (Case.Target)));
    EXPECT_EQ (Found, Case.Match != nullptr);
    if (Case.Match != nullptr) {
      // Stops here on null, since building a string from a null pointer is undefined.
      ASSERT_NE (Match, nullptr);
      EXPECT_EQ (std::u16string (reinterpret_cast<const char16_t *>(Match)), Case.Match);
      // The match is a pool buffer that the caller has to free.
      PoolFree (Match);
    }
  }
}

// The length is an upper bound on the characters checked: x-y fails at 3, where the dash is
// reached, and passes at 1.
TEST (MapNameTest, OnlyLettersAndDigitsWithinTheLength) {
  EXPECT_TRUE (IsValidMapName (4, u"data"));
  EXPECT_TRUE (IsValidMapName (2, u"1x"));
  EXPECT_FALSE (IsValidMapName (3, u"x-y"));
  EXPECT_TRUE (IsValidMapName (1, u"x-y")) << "the part after the length is not looked at";
  EXPECT_TRUE (IsValidMapName (9, u"ab")) << "the terminator ends the check";
}

} // namespace
} // namespace Kov::Test
