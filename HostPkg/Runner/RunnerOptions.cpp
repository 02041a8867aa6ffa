/** @file
  Parsing the command line of vorl-host, and the application's own
  command line.
**/

#include "RunnerOptions.h"

#include <cerrno>
#include <cstdlib>
#include <functional>

namespace Kov::Host {

namespace {

// Turns the runner's arguments into RUNNER_OPTIONS, and the application's into a single UTF-16
// line. One table drives both parsing and the usage text: ParseRunnerOptions looks a name up,
// works out its value and hands it to the entry's Apply, which stores it or fills in the error,
// while RunnerUsage prints the same entries in table order. BuildCommandLine is separate from
// parsing and is called later, once the image's name is known; it relies on Utf16FromUtf8, which
// replaces malformed input instead of failing.
struct OPTION_DEFINITION {
  const char                                                       *Name;
  const char                                                       *Value;     // null: a flag
  const char                                                       *Help;
  std::function<bool (RUNNER_OPTIONS &, const std::string &, std::string &)>  Apply;
};

// An empty field means "not given yet", so a second --screen fails instead of replacing the first.
// This works because ParseRunnerOptions refuses empty values before Apply is called.
bool
SetText (
  std::string        &Field,
  const std::string  &Value,
  const char         *Name,
  std::string        &Error
  )
{
  if (!Field.empty ()) {
    Error = std::string (Name) + " is given twice";
    return false;
  }

  Field = Value;
  return true;
}

// Base 0 lets the prefix choose the radix: 0x10 is 16, 010 is 8 and 10 is ten. Unlike the SetText
// options, a repeated revision replaces the earlier one.
bool
ParseRevision (
  const std::string       &Value,
  std::optional<UINT32>   &Revision,
  std::string             &Error
  )
{
  char                *End = nullptr;
  errno = 0;
  unsigned long long  Number = std::strtoull (Value.c_str (), &End, 0);

  // End must have reached the terminator, so "12abc" is refused. The minus sign needs its own test
  // because strtoull accepts it and wraps around: -18446744073709551615 would come out as 1.
  if (Value.empty () || (*End != '\0') || (errno != 0) || (Number > MAX_UINT32) || (Value[0] == '-')) {
    Error = "--firmware-revision takes a 32-bit number, not '" + Value + "'";
    return false;
  }

  Revision = static_cast<UINT32> (Number);
  return true;
}

const std::vector<OPTION_DEFINITION> &
Definitions ()
{
  // Built on the first call and kept until the process exits, so the pointers FindDefinition
  // returns into it stay valid.
  static const std::vector<OPTION_DEFINITION>  kDefinitions = {
    { "--fs", "DIR", "a volume over a host folder (FS0: is the first)",
      [] (RUNNER_OPTIONS &O, const std::string &V, std::string &) {
        // Folders and block images share one list, which keeps their relative order on the command
        // line.
        O.Storage.push_back ({ STORAGE_KIND::Folder, V });
        return true;
      } },
    { "--blk", "IMAGE", "a block device over an image file",
      [] (RUNNER_OPTIONS &O, const std::string &V, std::string &) {
        O.Storage.push_back ({ STORAGE_KIND::BlockImage, V });
        return true;
      } },
    { "--var-store", "FILE", "keep the non-volatile variables in FILE",
      [] (RUNNER_OPTIONS &O, const std::string &V, std::string &E) { return SetText (O.VariableStore, V, "--var-store", E); } },
    { "--keys", "FILE", "headless: type the key script in FILE before standard input",
      [] (RUNNER_OPTIONS &O, const std::string &V, std::string &E) { return SetText (O.KeyScript, V, "--keys", E); } },
    { "--screen", "FILE", "write the screen to FILE at the end",
      [] (RUNNER_OPTIONS &O, const std::string &V, std::string &E) { return SetText (O.ScreenFile, V, "--screen", E); } },
    { "--debug-log", "FILE", "copy what the images write to the debug port to FILE",
      [] (RUNNER_OPTIONS &O, const std::string &V, std::string &E) { return SetText (O.DebugLog, V, "--debug-log", E); } },
    { "--driver", "IMAGE.efi", "load and start a driver before the application",
      [] (RUNNER_OPTIONS &O, const std::string &V, std::string &) {
        O.Drivers.push_back (V);
        return true;
      } },
    { "--headless", nullptr, "keys from the script and standard input, plain text on standard output",
      [] (RUNNER_OPTIONS &O, const std::string &, std::string &E) {
        // Both console flags make this check, so the conflict is found in either order. Repeating
        // the same flag is harmless.
        if (O.Console == CONSOLE_CHOICE::Terminal) {
          E = "--headless and --terminal exclude each other";
          return false;
        }

        O.Console = CONSOLE_CHOICE::Headless;
        return true;
      } },
    { "--terminal", nullptr, "draw the screen on the terminal and read its keys",
      [] (RUNNER_OPTIONS &O, const std::string &, std::string &E) {
        if (O.Console == CONSOLE_CHOICE::Headless) {
          E = "--headless and --terminal exclude each other";
          return false;
        }

        O.Console = CONSOLE_CHOICE::Terminal;
        return true;
      } },
    { "--strict", nullptr, "fail the run when an image leaves memory, protocols, events, HII package lists or key\n"
      "                            notifications behind, or does not put back a console of the system table",
      [] (RUNNER_OPTIONS &O, const std::string &, std::string &) {
        O.Strict = true;
        return true;
      } },
    { "--firmware-vendor", "TEXT", "the system table's FirmwareVendor (default VORL)",
      [] (RUNNER_OPTIONS &O, const std::string &V, std::string &) {
        O.FirmwareVendor = Utf16FromUtf8 (V);
        return true;
      } },
    { "--firmware-revision", "N", "the system table's FirmwareRevision",
      [] (RUNNER_OPTIONS &O, const std::string &V, std::string &E) { return ParseRevision (V, O.FirmwareRevision, E); } },
    { "--help", nullptr, "show this text",
      [] (RUNNER_OPTIONS &O, const std::string &, std::string &) {
        O.Help = true;
        return true;
      } },
  };

  return kDefinitions;
}

const OPTION_DEFINITION *
FindDefinition (
  const std::string  &Name
  )
{
  for (const OPTION_DEFINITION &Definition : Definitions ()) {
    if (Name == Definition.Name) {
      return &Definition;
    }
  }

  return nullptr;
}

// Adds one argument, quoted and escaped for a shell-style parser: a b becomes "a b", and x"y
// becomes x^"y. The caret escapes itself too, inside quotes or out.
VOID
AppendArgument (
  std::u16string        &Line,
  const std::u16string  &Argument
  )
{
  // An empty argument needs its quotes, or it would vanish between two separators.
  bool  Quote = Argument.empty () || (Argument.find_first_of (u" \t") != std::u16string::npos);

  if (!Line.empty ()) {
    Line.push_back (u' ');
  }

  if (Quote) {
    Line.push_back (u'"');
  }

  for (CHAR16 Character : Argument) {
    if ((Character == u'^') || (Character == u'"')) {
      Line.push_back (u'^');
    }

    Line.push_back (Character);
  }

  if (Quote) {
    Line.push_back (u'"');
  }
}

} // namespace

// Options end at "--" or at the first argument that does not look like one; what follows is the
// application and its arguments, untouched. In "--strict a.efi --help" the --help therefore goes
// to a.efi. On failure Error is set and Options may be partly filled.
bool
ParseRunnerOptions (
  const std::vector<std::string>  &Arguments,
  RUNNER_OPTIONS                  &Options,
  std::string                     &Error
  )
{
  size_t  Index = 0;

  Options = {};
  while (Index < Arguments.size ()) {
    const std::string  &Argument = Arguments[Index];

    if (Argument == "--") {
      Index++;
      break;
    }

    // A lone "-" and an empty argument are not options, so either is taken as the application's
    // path.
    if ((Argument.size () < 2) || (Argument[0] != '-')) {
      break;
    }

    // Only the first equals sign splits: --fs=a=b gives the name --fs and the value a=b. Without
    // one, substr takes the whole argument as the name.
    size_t                   Equals     = Argument.find ('=');
    std::string              Name       = Argument.substr (0, Equals);
    const OPTION_DEFINITION  *Definition = FindDefinition (Name);

    if (Definition == nullptr) {
      Error = "unknown option " + Name;
      return false;
    }

    std::string  Value;
    if (Definition->Value == nullptr) {
      if (Equals != std::string::npos) {
        Error = Name + " takes no value";
        return false;
      }
    } else if (Equals != std::string::npos) {
      Value = Argument.substr (Equals + 1);
    } else if (Index + 1 < Arguments.size ()) {
      // The next argument is taken whatever it looks like, so "--fs --strict" names a folder
      // called --strict. Index now stands on the value, and the increment at the end of the loop
      // steps past it.
      Value = Arguments[++Index];
    } else {
      Error = Name + " needs " + Definition->Value;
      return false;
    }

    // Catches both --fs= and --fs followed by an empty argument.
    if ((Definition->Value != nullptr) && Value.empty ()) {
      Error = Name + " needs " + Definition->Value;
      return false;
    }

    if (!Definition->Apply (Options, Value, Error)) {
      return false;
    }

    Index++;
  }

  // Help needs no application. The test comes after the loop, so a bad option before or after
  // --help is still an error.
  if (Options.Help) {
    return true;
  }

  if (Index == Arguments.size ()) {
    Error = "no application to run";
    return false;
  }

  Options.Application = Arguments[Index];
  // Index is below the size here, so the range is valid; it is empty when the application is the
  // last argument.
  Options.Arguments.assign (Arguments.begin () + static_cast<std::ptrdiff_t> (Index + 1), Arguments.end ());
  return true;
}

std::string
RunnerUsage ()
{
  std::string  Text = "usage: vorl-host [OPTION]... APP.efi [ARGS...]\n"
                      "Runs APP.efi (and the drivers given) on the test platform.  An image inside a --fs folder is\n"
                      "loaded through that volume (its device is the volume); any other comes from a launch device\n"
                      "of the platform's, a vendor hardware path that is no file system.  ARGS become its load\n"
                      "options, after its file name.\n\n";

  for (const OPTION_DEFINITION &Definition : Definitions ()) {
    std::string  Left = std::string ("  ") + Definition.Name;
    if (Definition.Value != nullptr) {
      Left += std::string (" ") + Definition.Value;
    }

    // Help texts start at column 28, or two spaces after a longer entry. The continuation line in
    // the help of --strict is indented by hand to match, so the two must change together.
    Left.resize (std::max<size_t> (Left.size () + 2, 28), ' ');
    Text += Left + Definition.Help + "\n";
  }

  return Text +
         "\nExit status:\n"
         "  0-127    APP returned a status that is no error, and this is its value (0: EFI_SUCCESS; a\n"
         "           shell's \"exit 5\" gives 5; a larger value gives 127)\n"
         "  128-191  APP returned an error status: 128 + its code (EFI_NOT_FOUND gives 142; 191 for 63 and up)\n"
         "  192      the platform cannot run APP (bad arguments, an image that cannot be loaded, ...)\n"
         "  193      an image stopped at an assertion\n"
         "  194      an image executed hlt\n"
         "  195      an image called ResetSystem\n"
         "  196      an image waits for a key (or an event) that will never come\n"
         "  197      with --strict: APP returned, but an image left something behind\n"
         "  198      a sanitizer found a fault in vorl-host itself\n";
}

// The file name comes first, as a shell would pass it: a.efi with the arguments x and "b c" gives
// a.efi x "b c". The terminating null is left to the caller to count.
std::u16string
BuildCommandLine (
  const std::string               &FileName,
  const std::vector<std::string>  &Arguments
  )
{
  std::u16string  Line;

  AppendArgument (Line, Utf16FromUtf8 (FileName));
  for (const std::string &Argument : Arguments) {
    AppendArgument (Line, Utf16FromUtf8 (Argument));
  }

  return Line;
}

// Decodes strictly but does not fail: a malformed sequence becomes U+FFFD and decoding goes on
// after it.
std::u16string
Utf16FromUtf8 (
  const std::string  &Text
  )
{
  std::u16string  Output;
  size_t          Index = 0;

  while (Index < Text.size ()) {
    //
    // The lead byte gives the length, its payload bits and the smallest
    // code point that length may carry (anything less is an overlong form).
    //
    struct LEAD_FORM {
      UINT8     Mask;
      UINT8     Value;
      size_t    Length;
      UINT32    Minimum;
    };
    static constexpr LEAD_FORM  kForms[] = {
      { 0x80, 0x00, 1, 0 }, { 0xE0, 0xC0, 2, 0x80 }, { 0xF0, 0xE0, 3, 0x800 }, { 0xF8, 0xF0, 4, 0x10000 }
    };

    UINT8            Lead = static_cast<UINT8> (Text[Index]);
    const LEAD_FORM  *Form = nullptr;
    for (const LEAD_FORM &Candidate : kForms) {
      if ((Lead & Candidate.Mask) == Candidate.Value) {
        Form = &Candidate;
        break;
      }
    }

    // No form matches a stray continuation byte (0x80 to 0xBF) or a lead from 0xF8 up, so one byte
    // is replaced and skipped.
    if (Form == nullptr) {
      Output.push_back (0xFFFD);
      Index++;
      continue;
    }

    size_t  Length    = Form->Length;
    UINT32  Minimum   = Form->Minimum;
    // The bits outside the mask are payload: 0xE2 has the mask 0xF0 and leaves 2.
    UINT32  CodePoint = Lead & static_cast<UINT8> (~Form->Mask);

    size_t  Taken = 1;
    // Stops at the end of the text or at a byte that is no continuation, so a truncated sequence
    // neither reads past the end nor swallows the next character.
    while ((Taken < Length) && (Index + Taken < Text.size ()) &&
           ((static_cast<UINT8> (Text[Index + Taken]) & 0xC0) == 0x80))
    {
      // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
      CodePoint = (CodePoint << 6) | (static_cast<UINT8> (Text[Index + Taken]) & 0x3F);
      Taken++;
    }

    // Refuses truncated sequences, overlong forms (C0 80 gives 0, below 0x80), values past the
    // last code point (F4 90 80 80 gives 0x110000) and surrogates (ED A0 80 gives 0xD800).
    if ((Taken < Length) || (CodePoint < Minimum) || (CodePoint > 0x10FFFF) ||
        ((CodePoint >= 0xD800) && (CodePoint < 0xE000)))
    {
      Output.push_back (0xFFFD);
      // Only the bytes consumed are skipped: E2 82 41 gives one U+FFFD and then the letter A.
      // Taken is at least 1, so the loop advances.
      Index += Taken;
      continue;
    }

    // Code points beyond 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose
    // upper bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
    if (CodePoint >= 0x10000) {
      Output.push_back (static_cast<CHAR16> (0xD800 + ((CodePoint - 0x10000) >> 10)));
      Output.push_back (static_cast<CHAR16> (0xDC00 + ((CodePoint - 0x10000) & 0x3FF)));
    } else {
      Output.push_back (static_cast<CHAR16> (CodePoint));
    }

    Index += Length;
  }

  return Output;
}

} // namespace Kov::Host
