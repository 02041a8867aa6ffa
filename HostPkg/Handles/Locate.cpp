/** @file
  Finding handles and interfaces: by protocol, all handles, by
  registration (the notifications), and by device path.
**/

#include "HandleDatabaseInternal.h"

#include <cstring>

namespace Kov::Host {

// Answers searches from the list of handles and from each protocol's map of interfaces, ordered by
// install sequence number. A registration holds a position in that order; NextNotified finds the
// first interface beyond it, and the position advances when a call succeeds. LocateHandle and
// LocateHandleBuffer share MatchingHandles for the search and MarkNotified for the advance, and
// differ in who provides the memory. LocateProtocol uses the same registrations but yields an
// interface pointer, while LocateDevicePath picks the handle whose path covers the most of the
// given one.
EFI_STATUS
HandleDatabase::RegisterProtocolNotify (
  CONST EFI_GUID  *Protocol,
  EFI_EVENT       Event,
  VOID            **Registration
  )
{
  if ((Protocol == nullptr) || (Event == nullptr) || (Registration == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  //
  // The parameter hides the record's name here.
  //
  UINT64                                         Number = mNextRegistrationNumber++;
  std::unique_ptr<HandleDatabase::Registration>  Notify = std::make_unique<HandleDatabase::Registration> ();

  //
  // Only interfaces installed from now on are reported.
  //
  Notify->Key           = OpaqueValue (kRegistrationTag, Number);
  // The record keeps a pointer to the protocol's entry, so an entry must keep its address while
  // registrations refer to it. The entry may have no interfaces yet.
  Notify->Protocol      = &ProtocolFor (*Protocol);
  Notify->Event         = Event;
  // If mSequence is 7, the position becomes 7 and the next install gets 8, the first one
  // NextNotified can return.
  Notify->Position      = mSequence;
  *Registration         = Notify->Key;
  mRegistrations[Number] = std::move (Notify);
  return EFI_SUCCESS;
}

// Only peeks: the position stays put, so repeated calls give the same interface until MarkNotified
// or LocateProtocol moves it. Null means nothing newer is installed.
HandleDatabase::InterfaceRecord *
HandleDatabase::NextNotified (
  const Registration  &Notify
  ) const
{
  // Strictly greater than the position: at 5, with interfaces 3, 5 and 9, this finds 9. The
  // position need not be a key any more, so uninstalling the interface reported last does not
  // upset the walk.
  auto  Next = Notify.Protocol->BySequence.upper_bound (Notify.Position);

  return (Next == Notify.Protocol->BySequence.end ()) ? nullptr : Next->second;
}

// Handles must arrive empty, because the final status depends on whether anything is in it. Notify
// comes back non-null only for a registration search. The position is not moved here, so a caller
// that fails to deliver the result can ask again and get the same handle.
EFI_STATUS
HandleDatabase::MatchingHandles (
  UINT32                   SearchType,
  CONST EFI_GUID           *Protocol,
  VOID                     *SearchKey,
  std::vector<EFI_HANDLE>  *Handles,
  Registration             **Notify
  ) const
{
  *Notify = nullptr;
  switch (SearchType) {
    case AllHandles:
      for (const auto &[Number, Handle] : mHandles) {
        Handles->push_back (Handle->Value);
      }

      break;

    case ByRegisterNotify: {
      //
      // One handle per call: the next interface installed since the
      // registration last reported one.
      //
      *Notify = FindRegistration (SearchKey);
      if (*Notify == nullptr) {
        return EFI_INVALID_PARAMETER;
      }

      InterfaceRecord  *Next = NextNotified (**Notify);

      if (Next != nullptr) {
        Handles->push_back (Next->Handle->Value);
      }

      break;
    }

    case ByProtocol: {
      if (Protocol == nullptr) {
        return EFI_INVALID_PARAMETER;
      }

      // A protocol without an entry and an entry without interfaces both end as EFI_NOT_FOUND.
      ProtocolEntry  *Entry = FindProtocol (*Protocol);

      if (Entry != nullptr) {
        // The order is that of installation, and a reinstalled interface moves to the end with its
        // new sequence. InstallOne refuses a second interface of the same protocol on a handle, so
        // no handle appears twice.
        for (const auto &[Sequence, Interface] : Entry->BySequence) {
          Handles->push_back (Interface->Handle->Value);
        }
      }

      break;
    }

    default:
      return EFI_INVALID_PARAMETER;
  }

  return Handles->empty () ? EFI_NOT_FOUND : EFI_SUCCESS;
}

// The result of NextNotified is used without a null test, so this must follow a successful
// MatchingHandles for the same registration, with that interface still installed. Other search
// types pass null and nothing happens.
void
HandleDatabase::MarkNotified (
  Registration  *Notify
  )
{
  if (Notify != nullptr) {
    Notify->Position = NextNotified (*Notify)->Sequence;
  }
}

EFI_STATUS
HandleDatabase::LocateHandle (
  EFI_LOCATE_SEARCH_TYPE  SearchType,
  CONST EFI_GUID          *Protocol,
  VOID                    *SearchKey,
  UINTN                   *BufferSize,
  EFI_HANDLE              *Buffer
  )
{
  // A null buffer is accepted with a size of zero, which lets a caller ask for the size first.
  if ((BufferSize == nullptr) || ((*BufferSize > 0) && (Buffer == nullptr))) {
    return EFI_INVALID_PARAMETER;
  }

  std::vector<EFI_HANDLE>  Handles;
  Registration             *Notify = nullptr;
  EFI_STATUS               Status  = MatchingHandles (SearchType, Protocol, SearchKey, &Handles, &Notify);

  if (EFI_ERROR (Status)) {
    return Status;
  }

  UINTN  Needed = Handles.size () * sizeof (EFI_HANDLE);

  // Leaves before MarkNotified, so the retry with a larger buffer reports the same interface. A
  // successful search has at least one handle, so a size of zero always ends here and the copy
  // below never sees a null buffer.
  if (*BufferSize < Needed) {
    *BufferSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }

  std::memcpy (Buffer, Handles.data (), Needed);
  *BufferSize = Needed;
  MarkNotified (Notify);
  return EFI_SUCCESS;
}

EFI_STATUS
HandleDatabase::LocateHandleBuffer (
  EFI_LOCATE_SEARCH_TYPE  SearchType,
  CONST EFI_GUID          *Protocol,
  VOID                    *SearchKey,
  UINTN                   *NoHandles,
  EFI_HANDLE              **Buffer
  )
{
  if ((NoHandles == nullptr) || (Buffer == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  *NoHandles = 0;
  *Buffer    = nullptr;

  std::vector<EFI_HANDLE>  Handles;
  Registration             *Notify = nullptr;
  EFI_STATUS               Status  = MatchingHandles (SearchType, Protocol, SearchKey, &Handles, &Notify);

  if (EFI_ERROR (Status)) {
    return Status;
  }

  VOID  *Result = nullptr;

  // A failed allocation also returns before MarkNotified, which keeps the notification for the
  // next call.
  Status = AllocateResult (Handles.size () * sizeof (EFI_HANDLE), &Result);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  std::memcpy (Result, Handles.data (), Handles.size () * sizeof (EFI_HANDLE));
  *Buffer    = static_cast<EFI_HANDLE *> (Result);
  *NoHandles = Handles.size ();
  MarkNotified (Notify);
  return EFI_SUCCESS;
}

// With a registration key, each success returns the next unreported interface and advances the
// position. Without one, the earliest installed interface still present is returned and no state
// changes.
EFI_STATUS
HandleDatabase::LocateProtocol (
  CONST EFI_GUID  *Protocol,
  VOID            *Registration,
  VOID            **Interface
  )
{
  if (Interface == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  *Interface = nullptr;
  if (Protocol == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  if (Registration != nullptr) {
    HandleDatabase::Registration  *Notify = FindRegistration (Registration);

    //
    // A key made for another protocol would hand out an interface of the
    // wrong type.
    //
    if ((Notify == nullptr) || (std::memcmp (&Notify->Protocol->Guid, Protocol, sizeof (EFI_GUID)) != 0)) {
      return EFI_INVALID_PARAMETER;
    }

    InterfaceRecord  *Next = NextNotified (*Notify);

    if (Next == nullptr) {
      return EFI_NOT_FOUND;
    }

    Notify->Position = Next->Sequence;
    *Interface       = Next->Interface;
    return EFI_SUCCESS;
  }

  ProtocolEntry  *Entry = FindProtocol (*Protocol);

  // An entry can exist with an empty map, for instance when it was made for a registration, so
  // this test must precede begin.
  if ((Entry == nullptr) || Entry->BySequence.empty ()) {
    return EFI_NOT_FOUND;
  }

  *Interface = Entry->BySequence.begin ()->second->Interface;
  return EFI_SUCCESS;
}

EFI_STATUS
HandleDatabase::LocateDevicePath (
  CONST EFI_GUID            *Protocol,
  EFI_DEVICE_PATH_PROTOCOL  **DevicePath,
  EFI_HANDLE                *Device
  )
{
  if ((Protocol == nullptr) || (DevicePath == nullptr) || (*DevicePath == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  //
  // A multi-instance path is matched by its first instance.
  //
  const UINT8            *Source    = reinterpret_cast<const UINT8 *> (*DevicePath);
  std::optional<size_t>  SourceSize = HandlePathFirstInstanceSize (Source);
  ProtocolEntry          *Entry     = FindProtocol (*Protocol);
  EFI_HANDLE             BestHandle = nullptr;
  size_t                 BestSize   = 0;

  if (!SourceSize.has_value ()) {
    return EFI_INVALID_PARAMETER;
  }

  if (Entry != nullptr) {
    for (const auto &[Sequence, Interface] : Entry->BySequence) {
      InterfaceRecord  *Path = FindInterface (Interface->Handle->Value, gEfiDevicePathProtocolGuid);
      size_t           Size  = (Path == nullptr) ? 0 : HandlePathSize (Path->Interface);

      // Covers a handle that has the protocol but no device path. It also keeps the subtraction
      // below from wrapping around.
      if (Size == 0) {
        continue;
      }

      //
      // Node headers carry the lengths, so a byte prefix of the source is
      // also a prefix node by node.  Of two handles with the same path the
      // first installed wins.
      //
      Size -= END_DEVICE_PATH_LENGTH;
      // The size test comes first so that memcmp stays within the source's first instance. With
      // matching paths of 12 and 24 bytes, the 24-byte one wins and the returned path starts at
      // byte 24. A path that is only an end node has size 0 and matches any source; the null test
      // on BestHandle lets it count as a last resort.
      if ((Size <= *SourceSize) && (std::memcmp (Source, Path->Interface, Size) == 0) &&
          ((BestHandle == nullptr) || (Size > BestSize)))
      {
        BestHandle = Interface->Handle->Value;
        BestSize   = Size;
      }
    }
  }

  if (BestHandle == nullptr) {
    return EFI_NOT_FOUND;
  }

  // Tested only after the search, so a missing match gives EFI_NOT_FOUND even when Device is null.
  // On every failure *DevicePath keeps its value.
  if (Device == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  *Device     = BestHandle;
  *DevicePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *> (const_cast<UINT8 *> (Source) + BestSize);
  return EFI_SUCCESS;
}

} // namespace Kov::Host
