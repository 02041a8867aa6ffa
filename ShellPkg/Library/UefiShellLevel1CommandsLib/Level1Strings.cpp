/** @file
  The string package of the script command set: its messages and the
  manual pages of its commands, built by the compiler.
**/

#include <Hii/StringPackageBuilder.h>

#include <UefiShellLevel1CommandsLibManualPages.h>

#include "UefiShellLevel1CommandsLib.h"

namespace {

inline constexpr KOV_STRING_DEFINITION  kLevel1Strings[] = {
  { STR_LEVEL1_LANGUAGE,          u"English"                                                        },
  { STR_LEVEL1_UNKNOWN_FLAG,      u"%H%s%N: Unknown flag - '%H%s%N'\r\n"                            },
  { STR_LEVEL1_TOO_MANY,          u"%H%s%N: Too many arguments\r\n"                                 },
  { STR_LEVEL1_TOO_FEW,           u"%H%s%N: Too few arguments\r\n"                                  },
  { STR_LEVEL1_INVALID_ARGUMENT,  u"%H%s%N: Invalid argument - '%H%s%N'\r\n"                        },
  { STR_LEVEL1_NOT_IN_SCRIPT,     u"The command '%H%s%N' is incorrect outside of a script\r\n"      },
  { STR_LEVEL1_NO_MATCHING,       u"No matching '%H%s%N' for '%H%s%N' statement found. Line: %d\r\n" },
  { STR_LEVEL1_THEN_FOLLOWED,     u"%H%s%N: Then cannot be followed by anything\r\n"                },
  { STR_LEVEL1_SYNTAX_AFTER_WORD, u"%H%s%N: Syntax after '%H%s%N' is incorrect\r\n"                 },
  { STR_LEVEL1_SYNTAX_ANALYZING,  u"Syntax after analyzing %s\r\n"                                  },
  { STR_LEVEL1_SYNTAX_AFTER,      u"Syntax after %s\r\n"                                            },
  { STR_LEVEL1_NO_OPERATOR,       u"Binary operator not found first in '%H%s%N'\r\n"                },
  { STR_LEVEL1_STALL_FAILED,      u"%H%s%N: BootService Stall() failed\r\n"                         },
  { STR_LEVEL1_INDEXVAR_INCORRECT, u"The script's Indexvar '%B%s%N' is incorrect\r\n"                 },
  { STR_LEVEL1_ARGUMENT_INCORRECT, u"The argument '%B%s%N' is incorrect. Line: %d\r\n"               },
  { STR_HELP_EXIT,                kExitManualPage                                                   },
  { STR_HELP_FOR,                 kForManualPage                                                    },
  { STR_HELP_ENDFOR,              kEndforManualPage                                                 },
  { STR_HELP_GOTO,                kGotoManualPage                                                   },
  { STR_HELP_ENDIF,               kEndifManualPage                                                  },
  { STR_HELP_IF,                  kIfManualPage                                                     },
  { STR_HELP_SHIFT,               kShiftManualPage                                                  },
  { STR_HELP_ELSE,                kElseManualPage                                                   },
  { STR_HELP_STALL,               kStallManualPage                                                  },
};

// The language tag, the table and the id of the language's name are template arguments, so each,
// manual pages included, must be a constant expression. A table the builder cannot evaluate stops
// the build rather than failing at registration.
inline constexpr auto  kLevel1StringsBlob = BuildStringPackage<"en-US", kLevel1Strings, STR_LEVEL1_LANGUAGE> ();

} // namespace

// Points into the static package, so nobody may free it. constinit rules out a run-time
// initialiser: the pointer is already valid when registration reads it.
constinit const UINT8 *const  gShellLevel1StringsBlob = kLevel1StringsBlob.Bytes;
