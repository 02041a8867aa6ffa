/** @file
  Dropping the last element of a shell path and normalising one in place.
**/

#include <Library/BaseLib.h>

#include <string>

#include "FakeMachine.h"

namespace {

// Each test copies a table row's path into a writable string, lets the routine edit it in place,
// and compares the text up to the new terminator. Dropping cuts just after the last backslash or
// colon that has text behind it. So "fs0:\a\b" becomes "fs0:\a\", and a closing backslash goes
// with its element, as "fs0:\a\" becomes "fs0:\". With nothing to drop, as in "fs0:\" or a bare
// "abc", the result is FALSE and the text stays. Both tests end with a null path.
TEST (ShellPathTest, DropLastElement) {
  struct {
    const char16_t    *Path;
    BOOLEAN           Dropped;
    const char16_t    *Result;
  } constexpr kCases[] = {
    { u"fs0:\\a\\b",  TRUE,  u"fs0:\\a\\" },
    { u"fs0:\\a\\",   TRUE,  u"fs0:\\"    },
    { u"fs0:a",       TRUE,  u"fs0:"      },
    { u"fs0:a\\b",    TRUE,  u"fs0:a\\"   },
    { u"\\a",         TRUE,  u"\\"        },
    { u"a\\b\\c",     TRUE,  u"a\\b\\"    },
    { u"fs0:\\",      FALSE, u"fs0:\\"    },
    { u"fs0:",        FALSE, u"fs0:"      },
    { u"\\",          FALSE, u"\\"        },
    { u"abc",         FALSE, u"abc"       },
    { u"",            FALSE, u""          },
  };

  for (const auto &Case : kCases) {
    std::u16string  Path (Case.Path);

    EXPECT_EQ (PathDropLastElement (Path.data ()), Case.Dropped) << std::string (Path.begin (), Path.end ());
    // The string object keeps its old size after the edit, so the text is rebuilt from c_str () to
    // end at the terminator the routine wrote.
    EXPECT_EQ (std::u16string (Path.c_str ()), Case.Result);
  }

  EXPECT_FALSE (PathDropLastElement (nullptr));
}

TEST (ShellPathTest, Normalize) {
  struct {
    const char16_t    *Path;
    const char16_t    *Result;
  } constexpr kCases[] = {
    { u"fs0:/a/./b//c/../d",  u"fs0:\\a\\b\\d"   },
    { u"fs0:\\a\\b\\..",      u"fs0:\\a\\"       },
    { u"\\..",                u"\\"              },
    { u"fs0:\\a\\b\\..\\..\\c", u"fs0:\\c"       },
    { u"fs0:\\..\\..",        u"fs0:\\"          },
    { u"fs0:\\a\\.",          u"fs0:\\a\\"       },
    { u"\\.",                 u"\\"              },
    { u".",                   u"."               },
    { u"fs0:\\\\\\\\a",       u"fs0:\\a"         },
    { u"fs0:\\.\\.\\.\\a",    u"fs0:\\a"         },
    { u"fs0:\\a\\..\\",       u"fs0:\\"          },
    { u"a/b",                 u"a\\b"            },
    { u"",                    u""                },
    // A "\.." that begins a longer name stops the walk, even when a later
    // one is a whole element.
    { u"fs0:\\a\\..x\\..",    u"fs0:\\a\\..x\\.." },
    { u"fs0:\\a\\...\\b",     u"fs0:\\a\\...\\b" },
  };

  for (const auto &Case : kCases) {
    std::u16string  Path (Case.Path);

    // The returned pointer must be the caller's own buffer, since the path is rewritten in place.
    EXPECT_EQ (PathNormalize (Path.data ()), Path.data ());
    EXPECT_EQ (std::u16string (Path.c_str ()), Case.Result) << std::string (Case.Path, Case.Path + std::u16string (Case.Path).size ());
  }

  EXPECT_EQ (PathNormalize (nullptr), nullptr);
}

} // namespace
