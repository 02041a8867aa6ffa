/** @file
  What every build tool needs (see ToolCommon.h).
**/

#include "ToolCommon.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace BaseTools {

// Formats numbers for messages and moves whole files between disk and memory. Reading asks for the
// file's size before loading it, so one over the limit is refused unread. Writing fills a sibling
// file and renames it over the destination once the stream has closed without error.
std::string
Hex (
  uint64_t  Value
  )
{
  static constexpr char  kDigits[] = "0123456789ABCDEF";
  std::string            Digits;

  // Digits come out lowest first, so each goes in at the front; the body runs once even for 0,
  // giving "0x0".
  do {
    Digits.insert (Digits.begin (), kDigits[Value & 0xF]);
    Value >>= 4;
  } while (Value != 0);

  return "0x" + Digits;
}

std::vector<uint8_t>
ReadToolFile (
  const std::string  &Path,
  uint64_t           MaxSize
  )
{
  std::error_code  Error;
  uint64_t         Size = std::filesystem::file_size (Path, Error);

  if (Error) {
    throw ToolError (Path + ": cannot read it (" + Error.message () + ")");
  }

  if (Size > MaxSize) {
    throw ToolError (Path + ": it is larger than " + Hex (MaxSize) + " bytes");
  }

  std::ifstream  File (Path, std::ios::binary);
  if (!File) {
    throw ToolError (Path + ": cannot open it");
  }

  return std::vector<uint8_t> (std::istreambuf_iterator<char> (File), std::istreambuf_iterator<char> ());
}

void
WriteToolFile (
  const std::string           &Path,
  const std::vector<uint8_t>  &Bytes
  )
{
  std::string    Temporary = Path + ".partial";
  std::ofstream  File (Temporary, std::ios::binary | std::ios::trunc);

  File.write (reinterpret_cast<const char *> (Bytes.data ()), static_cast<std::streamsize> (Bytes.size ()));
  // Closing flushes buffered bytes, so a late write error shows in the stream state before the
  // rename.
  File.close ();
  if (!File) {
    std::error_code  Ignored;
    std::filesystem::remove (Temporary, Ignored);
    throw ToolError ("cannot write " + Path);
  }

  std::filesystem::rename (Temporary, Path);
}

} // namespace BaseTools
