/** @file
  ElfToPe: converts a freestanding position-independent ELF file into a
  UEFI PE/COFF image.

    ElfToPe --subsystem N --output IMAGE.efi INPUT.elf

  On any error the output file is removed, so a failed conversion never
  leaves an image behind that a later build would take as up to date.
**/

#include "ElfFile.h"
#include "PeImage.h"

#include <ToolCommon.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char  *kUsage = "usage: ElfToPe --subsystem N --output IMAGE.efi INPUT.elf\n";

struct COMMAND_LINE {
  std::string    Subsystem;
  std::string    Output;
  std::string    Input;
};

bool
ParseCommandLine (
  int           ArgumentCount,
  char          **Arguments,
  COMMAND_LINE  &Line
  )
{
  for (int Index = 1; Index < ArgumentCount; Index++) {
    std::string  Argument = Arguments[Index];

    if ((Argument == "--subsystem" || Argument == "--output") && Index + 1 < ArgumentCount) {
      (Argument == "--subsystem" ? Line.Subsystem : Line.Output) = Arguments[++Index];
    } else if (!Argument.starts_with ("-") && Line.Input.empty ()) {
      Line.Input = Argument;
    } else {
      return false;
    }
  }

  return !Line.Subsystem.empty () && !Line.Output.empty () && !Line.Input.empty ();
}

} // namespace

int
main (
  int   ArgumentCount,
  char  **Arguments
  )
{
  COMMAND_LINE  Line;

  if (!ParseCommandLine (ArgumentCount, Arguments, Line)) {
    std::cerr << kUsage;
    return EXIT_FAILURE;
  }

  try {
    char      *End      = nullptr;
    uint64_t  Subsystem = std::strtoull (Line.Subsystem.c_str (), &End, 0);
    if (*End != '\0' || !ElfToPe::IsEfiSubsystem (Subsystem)) {
      throw ElfToPe::ConversionError ("subsystem '" + Line.Subsystem + "' is not a UEFI subsystem (10 to 13)");
    }

    ElfToPe::ElfFile             Elf (BaseTools::ReadToolFile (Line.Input));
    ElfToPe::CONVERSION_OPTIONS  Options = { static_cast<uint16_t> (Subsystem), Line.Input };
    BaseTools::WriteToolFile (Line.Output, ElfToPe::ConvertElfToPe (Elf, Options));
  } catch (const std::exception &Error) {
    std::error_code  Ignored;
    std::filesystem::remove (Line.Output, Ignored);
    std::cerr << "ElfToPe: " << Line.Input << ": " << Error.what () << "\n";
    return EXIT_FAILURE;
  }

  return EXIT_SUCCESS;
}
