/** @file
  Reading and writing whole files for the volume and flash tools.
**/

#include "HostFile.h"

#include "FvError.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace FirmwareVolume {

// Loads a whole file into memory under a size limit, and writes one through a temporary neighbour.
// The reported size is tested before the file is opened, so an oversized one is refused without
// loading it.
std::vector<uint8_t>
ReadHostFile (
  const std::string  &Path,
  uint64_t           MaxSize
  )
{
  std::error_code  Error;
  uint64_t         Size = std::filesystem::file_size (Path, Error);

  if (Error) {
    throw FvBuildError (Path + ": cannot read it (" + Error.message () + ")");
  }

  if (Size > MaxSize) {
    throw FvBuildError (Path + ": it is larger than " + Hex (MaxSize) + " bytes");
  }

  std::ifstream  File (Path, std::ios::binary);
  if (!File) {
    throw FvBuildError (Path + ": cannot open it");
  }

  return std::vector<uint8_t> (std::istreambuf_iterator<char> (File), std::istreambuf_iterator<char> ());
}

void
WriteHostFile (
  const std::string           &Path,
  const std::vector<uint8_t>  &Bytes
  )
{
  std::string    Temporary = Path + ".partial";
  std::ofstream  File (Temporary, std::ios::binary | std::ios::trunc);

  File.write (reinterpret_cast<const char *> (Bytes.data ()), static_cast<std::streamsize> (Bytes.size ()));
  // Closing comes before the test because buffered bytes may be written out as late as this, and a
  // failed flush then shows in the stream state.
  File.close ();
  if (!File) {
    std::error_code  Ignored;
    std::filesystem::remove (Temporary, Ignored);
    throw FvBuildError ("cannot write " + Path);
  }

  std::filesystem::rename (Temporary, Path);
}

} // namespace FirmwareVolume
