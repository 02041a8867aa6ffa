/** @file
  Compiling readable dependency expressions: the op-code bytes of a table
  of expressions, and the expressions that must be refused.
**/

#include "Depex.h"
#include "FvError.h"

#include <gtest/gtest.h>

#include <map>

namespace FirmwareVolume {
namespace {

//
// Three named GUIDs whose first byte tells them apart in the expected
// byte strings.
//
const std::map<std::string, GUID_BYTES, std::less<>>  kNames = {
  { "A", { 0xA1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA0 } },
  { "B", { 0xB1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xB0 } },
  { "C", { 0xC1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0 } },
};

std::optional<GUID_BYTES>
ResolveTestName (
  std::string_view  Word
  )
{
  auto  Found = kNames.find (Word);

  if (Found != kNames.end ()) {
    return Found->second;
  }

  return ParseGuidText (Word);
}

/// The expected op-codes, with 'A', 'B' and 'C' standing for PUSH and the
/// GUID of that name.
std::vector<uint8_t>
Expand (
  std::string_view  Code
  )
{
  std::vector<uint8_t>  Bytes;

  for (char Character : Code) {
    if (Character >= 'A' && Character <= 'C') {
      const GUID_BYTES  &Guid = kNames.at (std::string (1, Character));
      Bytes.push_back (0x02);
      Bytes.insert (Bytes.end (), Guid.begin (), Guid.end ());
    } else {
      Bytes.push_back (static_cast<uint8_t> (Character - '0'));
    }
  }

  return Bytes;
}

struct DEPEX_CASE {
  const char    *Expression;
  const char    *Code;          // digits are op-codes: 3 AND, 4 OR, 5 NOT, 6 TRUE, 7 FALSE, 8 END
};

constexpr DEPEX_CASE  kDepexCases[] = {
  { "TRUE",                      "68"       },
  { "FALSE",                     "78"       },
  { "A",                         "A8"       },
  { "A AND B",                   "AB38"     },
  { "A OR B",                    "AB48"     },
  { "NOT A",                     "A58"      },
  { "A AND B OR C",              "AB3C48"   },   // AND binds tighter than OR
  { "A OR B AND C",              "ABC348"   },
  { "A AND (B OR C)",            "ABC438"   },
  { "NOT A AND B",               "A5B38"    },   // NOT binds tightest
  { "NOT (A AND B)",             "AB358"    },
  { "A AND B AND C",             "AB3C38"   },   // left to right
  { "((A))",                     "A8"       },
  { "A AND(B)",                  "AB38"     },
  { "NOT NOT TRUE",              "6558"     },
};

TEST (Depex, CompilesToPostfixOpCodes) {
  for (const DEPEX_CASE &Case : kDepexCases) {
    EXPECT_EQ (CompileDepex (Case.Expression, ResolveTestName), Expand (Case.Code)) << Case.Expression;
  }
}

TEST (Depex, GuidInRegistryForm) {
  std::vector<uint8_t>  Code = CompileDepex ("F894643D-C449-42D1-8EA8-85BDD8C65BDE", ResolveTestName);
  std::vector<uint8_t>  Expected = {
    0x02, 0x3D, 0x64, 0x94, 0xF8, 0x49, 0xC4, 0xD1, 0x42, 0x8E, 0xA8, 0x85, 0xBD, 0xD8, 0xC6, 0x5B, 0xDE, 0x08
  };

  EXPECT_EQ (Code, Expected);
}

TEST (Depex, EvaluationStackHoldsSixtyFourEntries) {
  std::string  Deepest;
  std::string  Closing;

  //
  // "A OR (A OR (A OR ...))" keeps every A on the stack until the end.
  //
  for (int Index = 0; Index < 63; Index++) {
    Deepest += "A OR (";
    Closing += ")";
  }

  EXPECT_EQ (CompileDepex (Deepest + "A" + Closing, ResolveTestName).size (), 64u * 17 + 63 + 1);
  EXPECT_THROW (CompileDepex ("A OR (" + Deepest + "A" + Closing + ")", ResolveTestName), FvBuildError);
}

struct REFUSED_CASE {
  const char    *Expression;
  const char    *Message;
};

constexpr REFUSED_CASE  kRefusedCases[] = {
  { "",                 "the dependency expression is empty" },
  { "A AND",            "ends where an operand is expected" },
  { "A B",              "unexpected 'B'" },
  { "(A",               "is not closed" },
  { "A)",               "unexpected ')'" },
  { "AND A",            "'AND' where an operand is expected" },
  { "BEFORE A",         "BEFORE has no meaning in an early-phase dependency expression" },
  { "AFTER A",          "AFTER has no meaning" },
  { "SOR A",            "SOR has no meaning" },
  { "gUnknownPpiGuid",  "'gUnknownPpiGuid' in the dependency expression names no GUID" },
  { "true",             "names no GUID" },
};

TEST (Depex, RefusesMalformedExpressions) {
  for (const REFUSED_CASE &Case : kRefusedCases) {
    try {
      CompileDepex (Case.Expression, ResolveTestName);
      ADD_FAILURE () << "accepted: " << Case.Expression;
    } catch (const FvBuildError &Error) {
      EXPECT_NE (std::string (Error.what ()).find (Case.Message), std::string::npos) << Case.Expression << ": " << Error.what ();
    }
  }
}

TEST (Depex, DeepNestingIsRefusedNotOverflowed) {
  std::string  Negations;

  for (int Index = 0; Index < 5000; Index++) {
    Negations += "NOT ";
  }

  EXPECT_THROW (CompileDepex (std::string (100000, '('), ResolveTestName), FvBuildError);
  EXPECT_THROW (CompileDepex (Negations + "TRUE", ResolveTestName), FvBuildError);
}

} // namespace
} // namespace FirmwareVolume
