/** @file
  The engine against the C library's snprintf on the directives both share:
  d, u and x (our hexadecimal is upper case, so it is compared with the C
  library's X) with flags, widths and precisions, and strings with widths
  and precisions no longer than the text.  The cases are generated from
  small sets of each ingredient, every combination.
**/

#include "PrintTestSupport.h"

#include <Library/PrintLib.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Kov::Test::CorePrint;

const char  *mWidths[]     = { "", "1", "5", "12", "25" };
const char  *mPrecisions[] = { "", ".0", ".1", ".3", ".10" };

const int  mIntValues[] = {
  0, 1, -1, 7, 42, -42, 255, 1000, 1234567, -1000000, INT_MAX, INT_MIN
};

const INT64  mLongValues[] = {
  0, 1, -1, 0x123456789ABCDEFLL, -1234567890123LL, (INT64)MAX_INT64, (INT64)BIT63
};

struct CONVERSION {
  char           Type;
  char           HostType;
  const char     *Flags;    // flags that both printers treat alike
};

//
// '+' and ' ' do not belong to the shared subset for u and x: our engine
// keeps the blank on 'u' and puts '+' on hexadecimal values.
//
const CONVERSION  mConversions[] = {
  { 'd', 'd', "-0+ " },
  { 'u', 'u', "-0"   },
  { 'x', 'X', "-0"   },
};

/// Every subset of the flag characters, in order.
std::vector<std::string>
FlagSets (
  const std::string  &Flags
  )
{
  std::vector<std::string>  Sets;

  for (unsigned Mask = 0; Mask < (1u << Flags.size ()); Mask++) {
    std::string  Set;
    for (size_t Bit = 0; Bit < Flags.size (); Bit++) {
      if ((Mask & (1u << Bit)) != 0) {
        Set.push_back (Flags[Bit]);
      }
    }

    Sets.push_back (Set);
  }

  return Sets;
}

class Differential {
public:
  /// Compares one formatted text; stops reporting after a few failures so
  /// that one fault does not flood the log.
  void
  Expect (
    const std::string  &Format,
    const char         *Ours,
    UINTN              Length,
    UINTN              Counted,
    const char         *Theirs
    )
  {
    mCases++;
    if ((std::string (Ours) == Theirs) && (Length == std::string (Theirs).size ()) && (Counted == Length)) {
      return;
    }

    if (++mFailures <= 20) {
      ADD_FAILURE () << "format \"" << Format << "\": ours \"" << Ours << "\" (" << Length << ", counted " << Counted
                     << "), snprintf \"" << Theirs << "\"";
    }
  }

  unsigned    mCases    = 0;
  unsigned    mFailures = 0;
};

TEST (FormatDifferential, IntegersMatchSnprintf) {
  Differential  Check;
  CHAR8         Ours[128];
  char          Theirs[128];

  for (const CONVERSION &Conversion : mConversions) {
    for (const std::string &Flags : FlagSets (Conversion.Flags)) {
      for (const char *Width : mWidths) {
        for (const char *Precision : mPrecisions) {
          std::string  Spec = "[%" + Flags + Width + Precision;
          std::string  Format32 = Spec + Conversion.Type + "]";
          std::string  Host32 = Spec + Conversion.HostType + "]";
          std::string  Format64 = Spec + "l" + Conversion.Type + "]";
          std::string  Host64 = Spec + "ll" + Conversion.HostType + "]";

          for (int Value : mIntValues) {
            UINTN  Length  = AsciiFormatToBuffer (Ours, sizeof (Ours), Format32.c_str (), Value);
            UINTN  Counted = CorePrint (FORMAT_COUNT_ONLY, NULL, 0, Format32.c_str (), Value);
            std::snprintf (Theirs, sizeof (Theirs), Host32.c_str (), Value);
            Check.Expect (Format32, Ours, Length, Counted, Theirs);
          }

          for (INT64 Value : mLongValues) {
            UINTN  Length  = AsciiFormatToBuffer (Ours, sizeof (Ours), Format64.c_str (), Value);
            UINTN  Counted = CorePrint (FORMAT_COUNT_ONLY, NULL, 0, Format64.c_str (), Value);
            std::snprintf (Theirs, sizeof (Theirs), Host64.c_str (), static_cast<long long>(Value));
            Check.Expect (Format64, Ours, Length, Counted, Theirs);
          }
        }
      }
    }
  }

  EXPECT_EQ (Check.mFailures, 0u) << "of " << Check.mCases << " cases";
}

TEST (FormatDifferential, StringsMatchSnprintf) {
  const char  *Texts[] = { "", "a", "hello", "firmware text" };
  Differential  Check;
  CHAR8         Ours[128];
  char          Theirs[128];

  for (const char *Text : Texts) {
    std::u16string  WideText (Text, Text + std::string (Text).size ());
    size_t          TextLength = std::string (Text).size ();

    for (const char *Flags : { "", "-" }) {
      for (const char *Width : mWidths) {
        //
        // A precision beyond the text pads with blanks in our engine; the
        // C library ignores it.  Only precisions up to the length are shared.
        //
        for (int Precision = -1; Precision <= static_cast<int>(TextLength); Precision++) {
          std::string  Spec = std::string ("[%") + Flags + Width +
                              (Precision < 0 ? std::string () : "." + std::to_string (Precision));
          std::string  Host = Spec + "s]";

          std::snprintf (Theirs, sizeof (Theirs), Host.c_str (), Text);

          std::string  Ascii = Spec + "a]";
          UINTN        Length = AsciiFormatToBuffer (Ours, sizeof (Ours), Ascii.c_str (), Text);
          Check.Expect (Ascii, Ours, Length, CorePrint (FORMAT_COUNT_ONLY, NULL, 0, Ascii.c_str (), Text), Theirs);

          std::string  Wide = Spec + "s]";
          Length = AsciiFormatToBuffer (Ours, sizeof (Ours), Wide.c_str (), WideText.c_str ());
          Check.Expect (Wide, Ours, Length, CorePrint (FORMAT_COUNT_ONLY, NULL, 0, Wide.c_str (), WideText.c_str ()), Theirs);
        }
      }
    }
  }

  EXPECT_EQ (Check.mFailures, 0u) << "of " << Check.mCases << " cases";
}

} // namespace
