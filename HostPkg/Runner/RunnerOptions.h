/** @file
  The command line of vorl-host.

    vorl-host [--fs DIR]... [--blk IMAGE]... [--var-store FILE] [--keys FILE]
              [--screen FILE] [--debug-log FILE] [--driver IMAGE.efi]...
              [--headless | --terminal] [--strict]
              [--firmware-vendor TEXT] [--firmware-revision N]
              APP.efi [ARGS...]

  Options come before the application; everything after it is its
  arguments.  "--" ends the options (for an application whose name starts
  with '-').  An option's value may also follow an '=' ("--fs=DIR").
**/

#ifndef KOV_HOST_RUNNER_OPTIONS_H_
#define KOV_HOST_RUNNER_OPTIONS_H_

#include <Uefi.h>

#include <optional>
#include <string>
#include <vector>

namespace Kov::Host {

enum class STORAGE_KIND : UINT8 {
  Folder,
  BlockImage
};

/// A --fs or --blk device; its place among them is its port.
struct STORAGE_OPTION {
  STORAGE_KIND    Kind;
  std::string     Path;
};

enum class CONSOLE_CHOICE : UINT8 {
  Automatic,       // a terminal when standard input and output are terminals
  Headless,
  Terminal
};

struct RUNNER_OPTIONS {
  std::vector<STORAGE_OPTION>     Storage;
  std::string                     VariableStore;
  std::string                     KeyScript;
  std::string                     ScreenFile;
  std::string                     DebugLog;
  std::vector<std::string>        Drivers;
  CONSOLE_CHOICE                  Console = CONSOLE_CHOICE::Automatic;
  bool                            Strict  = false;
  bool                            Help    = false;
  std::optional<std::u16string>   FirmwareVendor;
  std::optional<UINT32>           FirmwareRevision;
  std::string                     Application;
  std::vector<std::string>        Arguments;
};

/// FALSE with the reason in Error for a command line that cannot run.
/// "--help" sets Help and needs nothing else.
bool
ParseRunnerOptions (
  const std::vector<std::string>  &Arguments,
  RUNNER_OPTIONS                  &Options,
  std::string                     &Error
  );

/// The usage text, several lines, each ending in a newline.
std::string
RunnerUsage ();

/// The command line of the application's load options (which carry it
/// with a terminating NUL): its file name, then each argument, separated
/// by one blank, in the form the shell's command-line splitter takes apart
/// again: an argument with a blank, or an empty one, in double quotes; '^'
/// and '"' escaped with '^'.
std::u16string
BuildCommandLine (
  const std::string               &FileName,
  const std::vector<std::string>  &Arguments
  );

/// UTF-16 of a UTF-8 text; a byte that is not part of a well-formed
/// sequence becomes U+FFFD.
std::u16string
Utf16FromUtf8 (
  const std::string  &Text
  );

} // namespace Kov::Host

#endif // KOV_HOST_RUNNER_OPTIONS_H_
