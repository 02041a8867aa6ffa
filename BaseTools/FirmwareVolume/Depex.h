/** @file
  Compiling a readable dependency expression into the op-codes the early
  phase evaluates.

  The grammar:  Or := And { OR And };  And := Not { AND Not };
  Not := NOT Not | Primary;  Primary := TRUE | FALSE | GUID | ( Or ).
  The result is postfix: PUSH GUID for each GUID, the operators after their
  operands, END last.  BEFORE, AFTER and SOR are refused: the early phase
  takes them for invalid op-codes, which makes the expression FALSE.
**/

#ifndef FIRMWARE_VOLUME_DEPEX_H_
#define FIRMWARE_VOLUME_DEPEX_H_

#include "GuidText.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace FirmwareVolume {

/// Resolves a GUID written in the expression (a registry-form GUID or a
/// name); nothing when the word names no GUID.
using GUID_RESOLVER = std::function<std::optional<GUID_BYTES> (std::string_view Word)>;

/// The op-codes of Expression.  Throws FvBuildError for a malformed
/// expression, an unknown GUID name, or one deeper than the early phase's
/// evaluation stack.
std::vector<uint8_t>
CompileDepex (
  std::string_view     Expression,
  const GUID_RESOLVER  &Resolve
  );

} // namespace FirmwareVolume

#endif // FIRMWARE_VOLUME_DEPEX_H_
