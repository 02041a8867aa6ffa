/** @file
  The EFIAPI boot-service members that images call: each finds the live
  database and calls its member of the same name.
**/

#include "HandleDatabaseInternal.h"

#include <cstring>

namespace Kov::Host {

namespace {

//
// The pairs of the multiple install and uninstall end with a null GUID
// pointer; a list without it is cut here instead of being read on.
//
constexpr size_t  kMaxProtocolPairs = 256;

//
// The thunk for a member whose parameters pass through unchanged.
//
template <auto MEMBER>
struct ServiceThunk;

// Deduces the parameter list from the member pointer, so Call always has the member's own
// parameters and follows any change to them. A signature that no longer fits the boot services
// field then fails to compile in FillBootServices.
template <typename... ARGS, EFI_STATUS (HandleDatabase::*MEMBER)(ARGS...)>
struct ServiceThunk<MEMBER> {
  // Static, so there is no hidden object parameter, and EFIAPI gives it the calling convention
  // images use.
  static EFI_STATUS EFIAPI
  Call (
    ARGS...  Args
    )
  {
    // The table holds plain function pointers with no room for an object, so the database is
    // fetched on every call. Without one the service answers EFI_NOT_READY.
    HandleDatabase  *Database = HandleDatabase::Current ();

    if (Database == nullptr) {
      return EFI_NOT_READY;
    }

    return (Database->*MEMBER)(Args...);
  }
};

//
// Enumeration parameters come from images as plain 32-bit values.  Their
// bits are read without loading them as the enumeration, whose range a
// stray value would break.
//
template <typename ENUM>
UINT32
RawValue (
  const ENUM  &Value
  )
{
  UINT32  Raw;

  // The copy below takes exactly four bytes; an enumeration of another size would be read in part
  // or past its end.
  static_assert (sizeof (ENUM) == sizeof (UINT32), "UEFI enumerations are 32 bits");
  std::memcpy (&Raw, &Value, sizeof (Raw));
  return Raw;
}

// Relies on the search types being numbered 0 to 2 with ByProtocol last. The comparison is
// unsigned, so 3 is refused and so is -1, which reads as 0xFFFFFFFF.
bool
IsSearchType (
  const EFI_LOCATE_SEARCH_TYPE  &SearchType
  )
{
  return RawValue (SearchType) <= static_cast<UINT32> (ByProtocol);
}

// Written out instead of using ServiceThunk, because the interface type must be checked before it
// is handled as an enumeration.
EFI_STATUS EFIAPI
InstallProtocolInterfaceService (
  IN OUT EFI_HANDLE          *Handle,
  IN     CONST EFI_GUID      *Protocol,
  IN     EFI_INTERFACE_TYPE  InterfaceType,
  IN     VOID                *Interface
  )
{
  HandleDatabase  *Database = HandleDatabase::Current ();

  if (Database == nullptr) {
    return EFI_NOT_READY;
  }

  if (RawValue (InterfaceType) != static_cast<UINT32> (EFI_NATIVE_INTERFACE)) {
    return EFI_INVALID_PARAMETER;
  }

  // Passes the constant that the check has just established, so the parameter itself is never
  // loaded as an enumeration.
  return Database->InstallProtocolInterface (Handle, Protocol, EFI_NATIVE_INTERFACE, Interface);
}

EFI_STATUS EFIAPI
LocateHandleService (
  IN     EFI_LOCATE_SEARCH_TYPE  SearchType,
  IN     CONST EFI_GUID          *Protocol OPTIONAL,
  IN     VOID                    *SearchKey OPTIONAL,
  IN OUT UINTN                   *BufferSize,
  OUT    EFI_HANDLE              *Buffer
  )
{
  HandleDatabase  *Database = HandleDatabase::Current ();

  if (Database == nullptr) {
    return EFI_NOT_READY;
  }

  if (!IsSearchType (SearchType)) {
    return EFI_INVALID_PARAMETER;
  }

  // The cast follows the range check, so the value is known to be one of the enumerators.
  return Database->LocateHandle (static_cast<EFI_LOCATE_SEARCH_TYPE> (RawValue (SearchType)), Protocol, SearchKey,
                                 BufferSize, Buffer);
}

// A refused search type returns before the database is reached, so NoHandles and Buffer stay
// untouched, whereas failures after LocateHandleBuffer's own pointer checks leave them zero and
// null.
EFI_STATUS EFIAPI
LocateHandleBufferService (
  IN  EFI_LOCATE_SEARCH_TYPE  SearchType,
  IN  CONST EFI_GUID          *Protocol OPTIONAL,
  IN  VOID                    *SearchKey OPTIONAL,
  OUT UINTN                   *NoHandles,
  OUT EFI_HANDLE              **Buffer
  )
{
  HandleDatabase  *Database = HandleDatabase::Current ();

  if (Database == nullptr) {
    return EFI_NOT_READY;
  }

  if (!IsSearchType (SearchType)) {
    return EFI_INVALID_PARAMETER;
  }

  return Database->LocateHandleBuffer (static_cast<EFI_LOCATE_SEARCH_TYPE> (RawValue (SearchType)), Protocol,
                                       SearchKey, NoHandles, Buffer);
}

//
// Reads the (GUID, interface) pairs up to the null GUID pointer.
//
EFI_STATUS
ReadProtocolPairs (
  EFI_VA_LIST                &Args,
  std::vector<ProtocolPair>  *Pairs
  )
{
  for (;;) {
    CONST EFI_GUID  *Protocol = EFI_VA_ARG (Args, CONST EFI_GUID *);

    if (Protocol == nullptr) {
      return EFI_SUCCESS;
    }

    // Tested after the terminator, so 256 pairs followed by a null GUID are accepted and a 257th
    // GUID is refused.
    if (Pairs->size () == kMaxProtocolPairs) {
      return EFI_INVALID_PARAMETER;
    }

    // The interface is fetched only once its GUID is known not to be null, as the terminator has
    // no partner. Braces evaluate left to right, and the pair holds the caller's GUID pointer, not
    // a copy.
    Pairs->push_back ({ Protocol, EFI_VA_ARG (Args, VOID *) });
  }
}

// A variable argument list cannot pass through ServiceThunk, so it is gathered into a vector that
// the member receives as a span. The whole list is read before anything is installed, so an
// overlong list changes nothing.
EFI_STATUS EFIAPI
InstallMultipleProtocolInterfacesService (
  IN OUT EFI_HANDLE  *Handle,
  ...
  )
{
  HandleDatabase             *Database = HandleDatabase::Current ();
  std::vector<ProtocolPair>  Pairs;
  EFI_VA_LIST                Args;

  if (Database == nullptr) {
    return EFI_NOT_READY;
  }

  EFI_VA_START (Args, Handle);
  EFI_STATUS  Status = ReadProtocolPairs (Args, &Pairs);

  // Ends the list before the status is examined, so that both outcomes close it.
  EFI_VA_END (Args);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  // A list holding just the terminator arrives as an empty span; with a valid Handle pointer the
  // member then succeeds and creates no handle.
  return Database->InstallMultipleProtocolInterfaces (Handle, Pairs);
}

EFI_STATUS EFIAPI
UninstallMultipleProtocolInterfacesService (
  IN EFI_HANDLE  Handle,
  ...
  )
{
  HandleDatabase             *Database = HandleDatabase::Current ();
  std::vector<ProtocolPair>  Pairs;
  EFI_VA_LIST                Args;

  // Returns before EFI_VA_START, so no argument list is left open.
  if (Database == nullptr) {
    return EFI_NOT_READY;
  }

  EFI_VA_START (Args, Handle);
  EFI_STATUS  Status = ReadProtocolPairs (Args, &Pairs);

  EFI_VA_END (Args);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  // When one pair fails, the member puts back the interfaces it had already taken off and answers
  // EFI_INVALID_PARAMETER, whatever the underlying error was.
  return Database->UninstallMultipleProtocolInterfaces (Handle, Pairs);
}

} // namespace

// Sets only the handle and protocol services and leaves the table's other fields as they were. No
// stored pointer is tied to a particular database object, so the table stays usable if the current
// one changes.
void
HandleDatabase::FillBootServices (
  EFI_BOOT_SERVICES  *Table
  )
{
  Table->InstallProtocolInterface            = InstallProtocolInterfaceService;
  Table->ReinstallProtocolInterface          = ServiceThunk<&HandleDatabase::ReinstallProtocolInterface>::Call;
  Table->UninstallProtocolInterface          = ServiceThunk<&HandleDatabase::UninstallProtocolInterface>::Call;
  Table->HandleProtocol                      = ServiceThunk<&HandleDatabase::HandleProtocol>::Call;
  Table->RegisterProtocolNotify              = ServiceThunk<&HandleDatabase::RegisterProtocolNotify>::Call;
  Table->LocateHandle                        = LocateHandleService;
  Table->LocateDevicePath                    = ServiceThunk<&HandleDatabase::LocateDevicePath>::Call;
  Table->ConnectController                   = ServiceThunk<&HandleDatabase::ConnectController>::Call;
  Table->DisconnectController                = ServiceThunk<&HandleDatabase::DisconnectController>::Call;
  Table->OpenProtocol                        = ServiceThunk<&HandleDatabase::OpenProtocol>::Call;
  Table->CloseProtocol                       = ServiceThunk<&HandleDatabase::CloseProtocol>::Call;
  Table->OpenProtocolInformation             = ServiceThunk<&HandleDatabase::OpenProtocolInformation>::Call;
  Table->ProtocolsPerHandle                  = ServiceThunk<&HandleDatabase::ProtocolsPerHandle>::Call;
  Table->LocateHandleBuffer                  = LocateHandleBufferService;
  Table->LocateProtocol                      = ServiceThunk<&HandleDatabase::LocateProtocol>::Call;
  Table->InstallMultipleProtocolInterfaces   = InstallMultipleProtocolInterfacesService;
  Table->UninstallMultipleProtocolInterfaces = UninstallMultipleProtocolInterfacesService;
}

} // namespace Kov::Host
