/** @file
  The string package of the console and utility command set: its messages
  and the manual pages of its commands, built by the compiler.
**/

#include <Hii/StringPackageBuilder.h>

#include <UefiShellLevel3CommandsLibManualPages.h>

#include "UefiShellLevel3CommandsLib.h"

namespace {

// Pairs each string id with its text, packs the table into a string package at compile time and
// exposes the bytes through one pointer, which the set's registration passes on. Most texts are
// print formats, so their placeholders must agree in order and type with the arguments at the
// LEVEL3_PRINT calls. %H, %B and %N switch the text colour and take no argument: the invalid
// argument text with "cls" and "8" prints cls: Invalid argument - '8'. The special characters text
// holds bare '%' signs, so help prints it through "%s" and never as a format.
inline constexpr KOV_STRING_DEFINITION  kLevel3Strings[] = {
  { STR_LEVEL3_LANGUAGE,                   u"English"                                                   },
  { STR_LEVEL3_UNKNOWN_FLAG,               u"%H%s%N: Unknown flag - '%H%s%N'\r\n"                       },
  { STR_LEVEL3_TOO_MANY,                   u"%H%s%N: Too many arguments\r\n"                            },
  { STR_LEVEL3_INVALID_ARGUMENT,           u"%H%s%N: Invalid argument - '%H%s%N'\r\n"                   },
  { STR_LEVEL3_NOT_ALLOWED_OUTSIDE_SCRIPT, u"The command '%H%s%N' is not allowed outside of a script\r\n" },
  { STR_LEVEL3_ECHO_ON,                    u"Echo is on.\r\n"                                           },
  { STR_LEVEL3_ECHO_OFF,                   u"Echo is off.\r\n"                                          },
  { STR_LEVEL3_ECHO_TEXT,                  u"%s\r\n"                                                    },
  { STR_LEVEL3_PAUSE_PROMPT,               u"Enter 'q' to quit, any other key to continue:\r\n"         },
  { STR_LEVEL3_SFO_HEADER,                 u"ShellCommand,\"%s\"\r\n"                                   },
  { STR_LEVEL3_CLS_SFO_ATTRIBUTES,         u"ConOutAttribInfo,\"%d\",\"%d\",\"%d\"\r\n"                 },
  { STR_LEVEL3_GETMTC_COUNT,               u"%016Lx\r\n"                                                },
  { STR_LEVEL3_TOO_FEW,                    u"%H%s%N: Too few arguments\r\n"                             },
  { STR_LEVEL3_CANNOT_OPEN,                u"%H%s%N: Cannot open file - '%H%s%N'\r\n"                   },
  { STR_LEVEL3_FILE_NOT_FOUND,             u"%H%s%N: File not found - '%H%s%N'\r\n"                     },
  { STR_LEVEL3_IS_DIRECTORY,               u"%H%s%N: '%H%s%N' is a directory\r\n"                       },
  { STR_LEVEL3_OPERATION_FAILED,           u"%H%s%N: Operation was not successful on '%H%s%N'\r\n"      },
  { STR_LEVEL3_GET_TIME_FAILED,            u"%H%s%N: gRT->GetTime failed - %r\r\n"                      },
  { STR_LEVEL3_FLAGS_CONFLICT,             u"%H%s%N: Flags conflict with - '%H%s%N' and '%H%s%N'\r\n"   },
  { STR_LEVEL3_VER_SHORT,                  u"%d.%d\r\n"                                                 },
  { STR_LEVEL3_VER_SHELL,                  u"UEFI %s Shell v%d.%d\r\n"                                  },
  { STR_LEVEL3_VER_SUPPLIER,               u"%s\r\n"                                                    },
  { STR_LEVEL3_VER_UEFI,                   u"UEFI v%d.%02d (%s, 0x%08x)\r\n"                            },
  { STR_LEVEL3_VER_PA,                     u"%d\r\n"                                                    },
  { STR_LEVEL3_ALIAS_LINE,                 u"%1c %10s:%s\r\n"                                           },
  { STR_LEVEL3_ACCESS_DENIED,              u"%H%s%N: Access denied.\r\n"                                },
  { STR_LEVEL3_DOES_NOT_EXIST,             u"%H%s%N: '%H%s%N' does not exist.\r\n"                      },
  { STR_LEVEL3_STATUS,                     u"%H%s%N: Status: %r\r\n"                                    },
  { STR_LEVEL3_PARAMETERS_CONFLICT,        u"%H%s%N: Parameters conflict\r\n"                           },
  { STR_LEVEL3_HELP_BAD_FORMAT,            u"The help data for command '%B%s%N' was incorrect format.\r\n" },
  { STR_LEVEL3_HELP_NOT_FOUND,             u"No help could be found for command '%B%s%N'.\r\n"          },
  { STR_LEVEL3_HELP_SPECIAL_HEADING,       u"Character    Description\r\n"
                                           u"---------    ---------------------------------------------- \r\n" },
  { STR_LEVEL3_HELP_SPECIAL_TEXT,          u"<newline>    Ends a command line.\r\n"
                                           u"<space>      Ends an argument, if it is not in a quotation.\r\n"
                                           u"#            Starts a comment.\r\n"
                                           u">            Used for output redirection.\r\n"
                                           u"<            Used for input redirection.\r\n"
                                           u"|            Used for pipe command support.\r\n"
                                           u"%            Used to delimit a variable or an argument.\r\n"
                                           u"\"            Used to delimit a quotation.\r\n"
                                           u"^            Prevents the next character from being\r\n"
                                           u"             interpreted as having special meaning.\r\n"
                                           u"             Can be used inside quoted strings.\r\n"
                                           u"*, ?, [, ]   Wildcards to specify multiple similar file names.\r\n" },
  { STR_LEVEL3_HELP_USAGE,                 u"%N\r\nHelp usage:help [%Hcmd%N|%Hpattern%N|%Hspecial%N] [%H-usage%N] "
                                           u"[%H-verbose%N] [%H-section name%N][%H-b%N]\r\n"                    },
  { STR_HELP_HELP,                         kHelpManualPage                                              },
  { STR_HELP_ALIAS,                        kAliasManualPage                                             },
  { STR_HELP_CLS,                          kClsManualPage                                               },
  { STR_HELP_ECHO,                         kEchoManualPage                                              },
  { STR_HELP_GETMTC,                       kGetmtcManualPage                                            },
  { STR_HELP_PAUSE,                        kPauseManualPage                                             },
  { STR_HELP_TOUCH,                        kTouchManualPage                                             },
  { STR_HELP_TYPE,                         kTypeManualPage                                              },
  { STR_HELP_VER,                          kVerManualPage                                               },
};

// Table, language tag and the id of the language's name are template arguments, so the package is
// computed while compiling and a table that cannot be evaluated then stops the build. This is why
// the table must stay constexpr and have static storage, and why the manual pages it names must be
// constants as well. The tag can be written as a literal here because C++20 allows template
// parameters of class type; a plain pointer parameter could not take it. A row added to the table
// enters the package with the next build, without a change to this line.
inline constexpr auto  kLevel3StringsBlob = BuildStringPackage<"en-US", kLevel3Strings, STR_LEVEL3_LANGUAGE> ();

} // namespace

// The blob sits in the unnamed namespace and is invisible to other sources, so this pointer is the
// way to its bytes. A const object at namespace scope has internal linkage by default; the
// declaration in the set's header has to come first for Level3Registration.cpp to link against it.
// constinit makes the compiler reject an initialiser that would need code at startup, so the
// pointer is already set when the first code runs. The bytes are constant and last as long as the
// image: nobody frees them or writes to them. RegisterCommandSet gets the address with no separate
// length.
constinit const UINT8 *const  gShellLevel3StringsBlob = kLevel3StringsBlob.Bytes;
