/** @file
  The runtime services table of the test platform and ResetSystem.
**/

#include "HostRuntime.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <utility>

namespace Kov::Host {

namespace {

// Head of a chain of living runtimes linked through mPrevious; null while there is none.
HostRuntime  *mCurrent;

//
// The services the platform does not offer.  The template arguments are
// deduced from the table member the function is stored in.
//
template <typename... ARGS>
EFI_STATUS EFIAPI
UnsupportedService (
  ARGS...
  )
{
  // The arguments are ignored, so output parameters keep whatever the caller had in them.
  return EFI_UNSUPPORTED;
}

} // namespace

std::u16string
HostResetRecord::Text () const
{
  std::u16string  Result;

  // Stops at the terminator or at the last whole character: 5 bytes without a terminator give 2
  // characters, and the odd byte is dropped.
  for (size_t Offset = 0; Offset + sizeof (CHAR16) <= Data.size (); Offset += sizeof (CHAR16)) {
    CHAR16  Character;
    // Copied rather than read through a CHAR16 pointer, because Data is a vector of bytes.
    std::memcpy (&Character, Data.data () + Offset, sizeof (Character));
    if (Character == u'\0') {
      break;
    }

    Result.push_back (Character);
  }

  return Result;
}

// The member order matters: mCounter raises the high part held in mVariables as it is constructed,
// so the store must be loaded first. mPrevious takes the old mCurrent before the body replaces it.
// Clock is kept by reference through mTime and must outlive the runtime.
HostRuntime::HostRuntime (
  std::filesystem::path  VariableFile,
  const HostClock        &Clock,
  HostEndOfRun           EndOfRun,
  HostReport             Report
  )
  : mVariables (std::move (VariableFile), std::move (Report)),
    mCounter (mVariables),
    mTime (Clock),
    mEndOfRun (std::move (EndOfRun)),
    mTable {},
    mPrevious (mCurrent)
{
  mTable.Hdr.Signature             = EFI_RUNTIME_SERVICES_SIGNATURE;
  mTable.Hdr.Revision              = EFI_RUNTIME_SERVICES_REVISION;
  mTable.Hdr.HeaderSize            = sizeof (EFI_RUNTIME_SERVICES);
  mTable.GetTime                   = ThunkGetTime;
  mTable.SetTime                   = ThunkSetTime;
  mTable.GetWakeupTime             = UnsupportedService;
  mTable.SetWakeupTime             = UnsupportedService;
  mTable.SetVirtualAddressMap      = UnsupportedService;
  mTable.ConvertPointer            = UnsupportedService;
  mTable.GetVariable               = ThunkGetVariable;
  mTable.GetNextVariableName       = ThunkGetNextVariableName;
  mTable.SetVariable               = ThunkSetVariable;
  mTable.GetNextHighMonotonicCount = ThunkGetNextHighMonotonicCount;
  mTable.ResetSystem               = ThunkResetSystem;
  mTable.UpdateCapsule             = UnsupportedService;
  mTable.QueryCapsuleCapabilities  = UnsupportedService;
  mTable.QueryVariableInfo         = ThunkQueryVariableInfo;
  // Has to follow the last assignment to the table, since HeaderSize makes the CRC cover every
  // member.
  UpdateTableHeaderCrc (&mTable.Hdr);
  // Done last, so services reach this object only once it is complete; if a member's constructor
  // throws, the earlier runtime stays current.
  mCurrent = this;
}

HostRuntime::~HostRuntime ()
{
  // Relies on runtimes ending in the reverse order of their construction: with A and then B alive,
  // ending B makes A current again, and ending A restores null.
  mCurrent = mPrevious;
}

HostRuntime &
HostRuntime::Current ()
{
  if (mCurrent == nullptr) {
    //
    // An image called a runtime service that no runtime serves: the
    // platform handed out a table without its owner, which no status can
    // report to the image.
    //
    std::cerr << "runtime service called without a HostRuntime\n";
    std::abort ();
  }

  return *mCurrent;
}

void
HostRuntime::ResetSystem (
  EFI_RESET_TYPE  ResetType,
  EFI_STATUS      ResetStatus,
  UINTN           DataSize,
  const VOID      *ResetData
  )
{
  // DataSize is recorded as the caller gave it, even if less is copied: for 100000 bytes Data
  // holds 65536 and DataSize stays 100000. With a null ResetData, Data stays empty whatever the
  // size.
  HostResetRecord  Reset { ResetType, ResetStatus, DataSize, {} };

  if (ResetData != nullptr) {
    const UINT8  *Bytes = static_cast<const UINT8 *> (ResetData);
    Reset.Data.assign (Bytes, Bytes + std::min<UINTN> (DataSize, HostResetRecord::kMaxResetData));
  }

  // Stored before the hook runs, because the hook may never return. A later reset replaces the
  // record.
  mLastReset = std::move (Reset);
  // Calling an empty std::function would throw; without a hook the reset is just recorded.
  if (mEndOfRun) {
    mEndOfRun (*mLastReset);
  }
}

EFI_STATUS EFIAPI
HostRuntime::GetNextMonotonicCountService (
  OUT UINT64  *Count
  )
{
  return Current ().mCounter.GetNextMonotonicCount (Count);
}

EFI_STATUS EFIAPI
HostRuntime::ThunkGetTime (
  EFI_TIME               *Time,
  EFI_TIME_CAPABILITIES  *Capabilities
  )
{
  // Like the other thunks, a static function that fits the table's pointer type and looks up the
  // object at each call. A table filled by one runtime therefore serves whichever is current.
  return Current ().mTime.GetTime (Time, Capabilities);
}

EFI_STATUS EFIAPI
HostRuntime::ThunkSetTime (
  EFI_TIME  *Time
  )
{
  return Current ().mTime.SetTime (Time);
}

EFI_STATUS EFIAPI
HostRuntime::ThunkGetVariable (
  CONST CHAR16    *Name,
  CONST EFI_GUID  *Guid,
  UINT32          *Attributes,
  UINTN           *DataSize,
  VOID            *Data
  )
{
  return Current ().mVariables.GetVariable (Name, Guid, Attributes, DataSize, Data);
}

EFI_STATUS EFIAPI
HostRuntime::ThunkGetNextVariableName (
  UINTN     *NameSize,
  CHAR16    *Name,
  EFI_GUID  *Guid
  )
{
  return Current ().mVariables.GetNextVariableName (NameSize, Name, Guid);
}

EFI_STATUS EFIAPI
HostRuntime::ThunkSetVariable (
  CONST CHAR16    *Name,
  CONST EFI_GUID  *Guid,
  UINT32          Attributes,
  UINTN           DataSize,
  CONST VOID      *Data
  )
{
  return Current ().mVariables.SetVariable (Name, Guid, Attributes, DataSize, Data);
}

EFI_STATUS EFIAPI
HostRuntime::ThunkQueryVariableInfo (
  UINT32  Attributes,
  UINT64  *MaximumStorage,
  UINT64  *RemainingStorage,
  UINT64  *MaximumSize
  )
{
  return Current ().mVariables.QueryVariableInfo (Attributes, MaximumStorage, RemainingStorage, MaximumSize);
}

EFI_STATUS EFIAPI
HostRuntime::ThunkGetNextHighMonotonicCount (
  UINT32  *HighCount
  )
{
  return Current ().mCounter.GetNextHighMonotonicCount (HighCount);
}

VOID EFIAPI
HostRuntime::ThunkResetSystem (
  EFI_RESET_TYPE  ResetType,
  EFI_STATUS      ResetStatus,
  UINTN           DataSize,
  VOID            *ResetData
  )
{
  // Comes back to the image only when the hook returns or none is set.
  Current ().ResetSystem (ResetType, ResetStatus, DataSize, ResetData);
}

} // namespace Kov::Host
