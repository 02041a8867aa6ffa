/** @file
  FlashBuild: places firmware volumes and the reset vector in a flash
  image.

    FlashBuild --size BYTES [--erased BYTE] --output FLASH.fd
               [--place OFFSET=FILE | --place top=FILE] ...
               [--reset-vector FILE]

  OFFSET is the byte offset in the image; "top" places the file so that it
  ends just below the reset vector (or at the end of the image without
  one).  The reset-vector file ends at the image's end, so its last 16 bytes
  are those the processor starts at (0xFFFFFFF0).  On any error the output
  file is removed.
**/

#include "FlashLayout.h"

#include <FvError.h>
#include <ToolCommon.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

constexpr const char  *kUsage =
  "usage: FlashBuild --size BYTES [--erased BYTE] --output FLASH.fd\n"
  "                  [--place OFFSET=FILE | --place top=FILE] ... [--reset-vector FILE]\n";

uint64_t
ParseNumber (
  const std::string  &Text,
  const char         *What
  )
{
  char      *End  = nullptr;
  uint64_t  Value = std::strtoull (Text.c_str (), &End, 0);

  if (Text.empty () || *End != '\0' || Text[0] == '-') {
    throw FirmwareVolume::FvBuildError (std::string ("'") + Text + "' is not a number for " + What);
  }

  return Value;
}

} // namespace

int
main (
  int   ArgumentCount,
  char  **Arguments
  )
{
  FlashImage::FLASH_DESCRIPTION  Flash;
  std::string                    Output;
  bool                           Sized = false;

  try {
    for (int Index = 1; Index < ArgumentCount; Index++) {
      std::string  Argument = Arguments[Index];

      if (Index + 1 >= ArgumentCount) {
        throw FirmwareVolume::FvBuildError ("'" + Argument + "' needs a value");
      }

      std::string  Value = Arguments[++Index];
      if (Argument == "--size") {
        Flash.Size = ParseNumber (Value, "--size");
        Sized      = true;
      } else if (Argument == "--erased") {
        uint64_t  Erased = ParseNumber (Value, "--erased");
        if (Erased > 0xFF) {
          throw FirmwareVolume::FvBuildError ("--erased takes a byte");
        }

        Flash.Erased = static_cast<uint8_t> (Erased);
      } else if (Argument == "--output") {
        Output = Value;
      } else if (Argument == "--place") {
        size_t  Equals = Value.find ('=');
        if (Equals == std::string::npos) {
          throw FirmwareVolume::FvBuildError ("--place takes OFFSET=FILE");
        }

        FlashImage::FLASH_PLACEMENT  Placement;
        std::string                  Where = Value.substr (0, Equals);
        Placement.Name  = Value.substr (Equals + 1);
        Placement.Offset = Where == "top" ? std::nullopt : std::optional<uint64_t> (ParseNumber (Where, "--place"));
        Placement.Bytes = BaseTools::ReadToolFile (Placement.Name, FlashImage::kMaxFlashSize);
        Flash.Placements.push_back (std::move (Placement));
      } else if (Argument == "--reset-vector") {
        Flash.ResetVector = FlashImage::FLASH_PLACEMENT{ std::nullopt, Value, BaseTools::ReadToolFile (Value, FlashImage::kMaxFlashSize) };
      } else {
        throw FirmwareVolume::FvBuildError ("unknown option '" + Argument + "'");
      }
    }

    if (!Sized || Output.empty ()) {
      std::cerr << kUsage;
      return EXIT_FAILURE;
    }

    BaseTools::WriteToolFile (Output, FlashImage::BuildFlashImage (Flash));
  } catch (const std::exception &Error) {
    if (!Output.empty ()) {
      std::error_code  Ignored;
      std::filesystem::remove (Output, Ignored);
    }

    std::cerr << "FlashBuild: " << Error.what () << "\n" << kUsage;
    return EXIT_FAILURE;
  }

  return EXIT_SUCCESS;
}
