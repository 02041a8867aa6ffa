/** @file
  FvBuild: lays out a firmware volume from its readable description
  (Description.h) and writes it.

    FvBuild --output VOLUME.fv DESCRIPTION

  Relative paths in the description are taken from its folder.  On any
  error the output file is removed, so a failed build never leaves a volume
  behind that a later build would take as up to date.
**/

#include "Description.h"
#include "FvError.h"
#include <ToolCommon.h>
#include "VolumeBuilder.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

constexpr const char  *kUsage = "usage: FvBuild --output VOLUME.fv DESCRIPTION\n";

//
// Descriptions are a few lines per module; images are a few MiB.
//
constexpr uint64_t  kMaxDescriptionSize = 1u << 20;

} // namespace

int
main (
  int   ArgumentCount,
  char  **Arguments
  )
{
  std::string  Output;
  std::string  Input;

  for (int Index = 1; Index < ArgumentCount; Index++) {
    std::string  Argument = Arguments[Index];

    if (Argument == "--output" && Index + 1 < ArgumentCount && Output.empty ()) {
      Output = Arguments[++Index];
    } else if (!Argument.starts_with ("-") && Input.empty ()) {
      Input = Argument;
    } else {
      Input.clear ();
      break;
    }
  }

  if (Output.empty () || Input.empty ()) {
    std::cerr << kUsage;
    return EXIT_FAILURE;
  }

  try {
    std::vector<uint8_t>            Text = BaseTools::ReadToolFile (Input, kMaxDescriptionSize);
    std::filesystem::path           Folder = std::filesystem::path (Input).parent_path ();
    FirmwareVolume::VOLUME_DESCRIPTION  Volume = FirmwareVolume::ParseVolumeDescription (
                                                   std::string_view (reinterpret_cast<const char *> (Text.data ()), Text.size ()),
                                                   Input
                                                   );
    auto  Read = [&Folder] (const std::string &Path) {
                   return BaseTools::ReadToolFile ((Folder / Path).string (), FirmwareVolume::kMaxVolumeSize);
                 };

    BaseTools::WriteToolFile (Output, FirmwareVolume::BuildVolume (Volume, Read));
  } catch (const std::exception &Error) {
    std::error_code  Ignored;
    std::filesystem::remove (Output, Ignored);
    std::cerr << "FvBuild: " << Error.what () << "\n";
    return EXIT_FAILURE;
  }

  return EXIT_SUCCESS;
}
