/** @file
  What every build tool needs: its error type, hexadecimal text for
  messages, overflow-safe range checks, and whole-file reads and writes.
**/

#ifndef BASE_TOOLS_TOOL_COMMON_H_
#define BASE_TOOLS_TOOL_COMMON_H_

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace BaseTools {

/// An input the tool cannot turn into its output; the text is the whole
/// message.
class ToolError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// "0x1A2B", for messages.
std::string
Hex (
  uint64_t  Value
  );

/// Whether [Offset, Offset + Size) lies inside Length bytes, without
/// overflowing.
constexpr bool
RangeInside (
  uint64_t  Offset,
  uint64_t  Size,
  uint64_t  Length
  )
{
  return Offset <= Length && Size <= Length - Offset;
}

/// The bytes of the file at Path; throws ToolError when it cannot be read
/// or is larger than MaxSize.
std::vector<uint8_t>
ReadToolFile (
  const std::string  &Path,
  uint64_t           MaxSize = std::numeric_limits<uint64_t>::max ()
  );

/// Writes beside the destination first and renames, so the output appears
/// whole or not at all; throws ToolError on failure.
void
WriteToolFile (
  const std::string           &Path,
  const std::vector<uint8_t>  &Bytes
  );

} // namespace BaseTools

#endif // BASE_TOOLS_TOOL_COMMON_H_
