/** @file
  The texts of the shell core's string package, built into a package blob
  by the compiler.
**/

#include <Hii/StringPackageBuilder.h>

#include "ShellCoreStrings.h"

namespace {

// Pairs each string id with its text and lets the compiler fold the table into one package blob,
// so no table is walked at run time. ShellMain hands the blob to HiiRegisterPackages, and from
// then on callers name a text by its id and the returned handle. The conversions in a text must
// match the arguments of its PrintHiiAt calls in order and type: the script error text takes a
// status for %r, then a line number for %d.
inline constexpr KOV_STRING_DEFINITION  kShellCoreStrings[] = {
  { STR_SHELL_LANGUAGE,              u"English" },
  { STR_SHELL_CURDIR_PROMPT,         u"%E%s\\> %N" },
  { STR_SHELL_INVALID_ARGUMENT,      u"The argument '%B%s%N' is incorrect.\r\n" },
  { STR_SHELL_PROMPT,                u"%EShell> %N" },
  { STR_SHELL_STARTUP_COUNTDOWN,     u"%NPress %HESC%N in %d seconds to skip %Estartup.nsh%N or any other key to continue." },
  { STR_SHELL_ENTER_TO_CONTINUE,     u"%NPress ENTER to continue:%E" },
  { STR_SHELL_QUIT_OR_CONTINUE,      u"%NPress ENTER to continue or 'Q' break:%E" },
  { STR_SHELL_NOT_RECOGNIZED,        u"%N'%E%s%N' is not recognized as an internal or external command, operable program, or script file.\r\n" },
  { STR_SHELL_CRLF,                  u"\r\n" },
  { STR_SHELL_COMMAND_ERROR,         u"%NCommand Error Status: %r\r\n" },
  { STR_SHELL_SCRIPT_ERROR,          u"%NScript Error Status: %r (line number %d)\r\n" },
  { STR_SHELL_INVALID_MAPPING,       u"%N'%B%s%N' is not a valid mapping.\r\n" },
  { STR_SHELL_INVALID_PIPE,          u"Invalid use of pipe (%B|%N).\r\n" },
  { STR_SHELL_REDIRECT_FAILED,       u"Unable to redirect file.\r\n" },
  { STR_SHELL_REDUNDANT_REDIRECTION, u"Redundant redirection specified.\r\n" },
  { STR_SHELL_BANNER_VERSION,        u"UEFI %s Shell v%d.%d\r\n" },
  { STR_SHELL_BANNER_SUPPLIER,       u"%s\r\n" },
  { STR_SHELL_BANNER_FIRMWARE,       u"UEFI v%d.%02d (%s, 0x%08x)\r\n" },
  { STR_SHELL_NO_TEXT_INPUT_EX,      u"No SimpleTextInputEx was found. CTRL-based features are not usable.\r\n" },
  { STR_SHELL_NOT_APPLICATION,       u"The image is not an application.\r\n" },
};

// The table is a template argument here, so it has to stay a constant expression with static
// storage.
inline constexpr auto  kShellCoreStringsBlob = BuildStringPackage<"en-US", kShellCoreStrings, STR_SHELL_LANGUAGE> ();

} // namespace

// The header's extern declaration gives this const pointer external linkage; constinit rejects an
// initialiser that would have to run at start-up.
constinit const UINT8 *const  gShellCoreStringsBlob = kShellCoreStringsBlob.Bytes;
