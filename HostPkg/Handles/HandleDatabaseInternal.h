/** @file
  The records of the handle database and the helpers its sources share.
**/

#ifndef KOV_HOST_HANDLE_DATABASE_INTERNAL_H_
#define KOV_HOST_HANDLE_DATABASE_INTERNAL_H_

#include "HostHandleDatabase.h"

#include <Protocol/DevicePath.h>
#include <Protocol/DriverBinding.h>

#include <optional>

namespace Kov::Host {

//
// Handles and registration keys are a count under a tag.  The tags leave
// bits 63..47 unequal, so the values are not canonical addresses: they
// point nowhere, in the arena or elsewhere.
//
inline constexpr UINT64  kHandleTag       = 0x4844000000000000ULL;
inline constexpr UINT64  kRegistrationTag = 0x4E52000000000000ULL;
inline constexpr UINT64  kTagMask         = 0xFFFF000000000000ULL;
inline constexpr UINT64  kValueStride     = 0x10;

inline VOID *
OpaqueValue (
  UINT64  Tag,
  UINT64  Number
  )
{
  return reinterpret_cast<VOID *> (static_cast<UINTN> (Tag + Number * kValueStride));
}

/// The count behind Value, or none when Value is not a value of that tag.
inline std::optional<UINT64>
OpaqueNumber (
  UINT64      Tag,
  const VOID  *Value
  )
{
  UINT64  Raw = reinterpret_cast<UINTN> (Value);

  if (((Raw & kTagMask) != Tag) || (((Raw - Tag) % kValueStride) != 0)) {
    return std::nullopt;
  }

  return (Raw - Tag) / kValueStride;
}

//
// The attribute values that OpenProtocol accepts, alone or (driver and
// exclusive) together.
//
inline constexpr UINT32  kOpenByDriverExclusive = EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE;

//
// The open records that an uninstall or reinstall may simply drop: they
// hold nothing the interface's users rely on.
//
inline bool
IsInformationalOpen (
  UINT32  Attributes
  )
{
  return (Attributes == EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL) ||
         (Attributes == EFI_OPEN_PROTOCOL_GET_PROTOCOL) ||
         (Attributes == EFI_OPEN_PROTOCOL_TEST_PROTOCOL);
}

struct HandleDatabase::InterfaceRecord {
  HandleRecord                                        *Handle;
  ProtocolEntry                                       *Protocol;
  VOID                                                *Interface;
  EFI_HANDLE                                          Owner;
  UINT64                                              Sequence;   // position among the protocol's interfaces
  std::vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY>    Opens;      // in the order they were made
};

struct HandleDatabase::HandleRecord {
  EFI_HANDLE                                       Value;
  std::vector<std::unique_ptr<InterfaceRecord>>    Interfaces;     // in installation order
};

//
// Protocol entries are never freed, so the GUID pointers that
// ProtocolsPerHandle hands out stay valid for the whole run.
//
struct HandleDatabase::ProtocolEntry {
  EFI_GUID                               Guid;
  std::map<UINT64, InterfaceRecord *>    BySequence;    // installation (or reinstallation) order
};

//
// Position is the sequence of the last interface reported through the
// registration (or the last one installed before it was made): the next
// one is the first of the protocol above it.
//
struct HandleDatabase::Registration {
  VOID             *Key;
  ProtocolEntry    *Protocol;
  EFI_EVENT        Event;
  UINT64           Position;
};

//
// An interface taken off its handle by an uninstall that may yet be undone.
//
struct HandleDatabase::DetachedInterface {
  size_t                              Index;
  std::unique_ptr<InterfaceRecord>    Record;
};

//
// Raises the level to TPL_NOTIFY for its lifetime (when the platform gave
// the hooks).
//
class HandleDatabase::TplRaise {
public:
  explicit TplRaise (
    const HandleDatabaseHooks  &Hooks
    )
    : mHooks (Hooks)
  {
    if (mHooks.RaiseTpl && mHooks.RestoreTpl) {
      mOldTpl = mHooks.RaiseTpl (TPL_NOTIFY);
      mRaised = true;
    }
  }

  ~TplRaise ()
  {
    if (mRaised) {
      mHooks.RestoreTpl (mOldTpl);
    }
  }

  TplRaise (const TplRaise &)            = delete;
  TplRaise &operator= (const TplRaise &) = delete;

private:
  const HandleDatabaseHooks  &mHooks;
  EFI_TPL                    mOldTpl = TPL_APPLICATION;
  bool                       mRaised = false;
};

//
// Device paths that images pass or install: walked within MaxSize bytes,
// every node at least a header long.
//

/// Size of the path through its end-of-entire-path node, or 0 when it is
/// null or malformed.
size_t
HandlePathSize (
  const VOID  *Path,
  size_t      MaxSize = kMaxHandlePathSize
  );

/// Size of the path's first instance without the end node that closes it
/// (end of instance or end of path), or none when it is null or malformed.
std::optional<size_t>
HandlePathFirstInstanceSize (
  const VOID  *Path,
  size_t      MaxSize = kMaxHandlePathSize
  );

/// TRUE when the node at Node is the end of the entire path.
bool
HandlePathIsEnd (
  const VOID  *Node
  );

} // namespace Kov::Host

#endif // KOV_HOST_HANDLE_DATABASE_INTERNAL_H_
