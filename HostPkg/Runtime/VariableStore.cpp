/** @file
  The variable services over the in-memory store, with the non-volatile
  variables mirrored in the variable file.
**/

#include "VariableFile.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <utility>

namespace Kov::Host {

namespace {

// Serves get, enumerate, set and query calls on a vector of variables held in memory, and rewrites
// the variable file when a non-volatile variable changes. The constructor loads the file once;
// later reads use the vector alone. A write validates its arguments, edits a copy of the vector,
// checks the space used, saves the copy if the change is non-volatile, and then moves it into
// place, so a refused write leaves the stored variables as they were. The vector's order is also
// the enumeration order. The variables and the monotonic counter's high part share one file, so
// saving either writes both.
constexpr UINT32  kEnhancedAuthenticatedAccess = 0x00000080;
constexpr UINT32  kKnownAttributes             = 0x000000FF;
constexpr UINT32  kAccessAttributes            = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32  kUnsupportedAttributes       = EFI_VARIABLE_HARDWARE_ERROR_RECORD |
                                                 EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS |
                                                 EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS |
                                                 kEnhancedAuthenticatedAccess;

/// No variable has a longer name (in characters, the terminator included):
/// scanning an image's string stops there even if it is not terminated.
constexpr size_t  kMaxNameCharacters = VariableStore::kMaxVariableSize / sizeof (CHAR16);

using VARIABLE = VariableStore::VARIABLE;

/// Copies a name from the image's memory, which need not be aligned; no
/// name when no terminator comes within Limit characters.
std::optional<std::u16string>
ReadName (
  const CHAR16  *Name,
  size_t        Limit
  )
{
  const UINT8     *Bytes = reinterpret_cast<const UINT8 *> (Name);
  std::u16string  Result;

  // Limit counts the terminator too: with a Limit of 4 the longest accepted name has 3 characters,
  // and a Limit of 0 reads no memory at all.
  for (size_t Index = 0; Index < Limit; Index++) {
    CHAR16  Character;
    std::memcpy (&Character, Bytes + Index * sizeof (CHAR16), sizeof (Character));
    if (Character == u'\0') {
      return Result;
    }

    Result.push_back (Character);
  }

  return std::nullopt;
}

// Copies bytewise because the caller's GUID, like its name, may be unaligned.
EFI_GUID
ReadGuid (
  const EFI_GUID  *Guid
  )
{
  EFI_GUID  Result;

  std::memcpy (&Result, Guid, sizeof (Result));
  return Result;
}

// Size in bytes with the terminator, as the file stores it: "Boot" takes (4 + 1) * 2 = 10.
UINT64
NameSize (
  const std::u16string  &Name
  )
{
  return (Name.size () + 1) * sizeof (CHAR16);
}

// Counts what the variable occupies in the file, so volatile variables are charged by the same
// measure as stored ones.
UINT64
RecordSize (
  const VARIABLE  &Variable
  )
{
  return VariableStore::kRecordOverhead + NameSize (Variable.Name) + Variable.Data.size ();
}

bool
IsNonVolatile (
  UINT32  Attributes
  )
{
  return (Attributes & EFI_VARIABLE_NON_VOLATILE) != 0;
}

/// Storage used by the variables of one class (non-volatile or volatile).
UINT64
Usage (
  const std::vector<VARIABLE>  &Variables,
  bool                         NonVolatile
  )
{
  UINT64  Total = 0;

  for (const VARIABLE &Variable : Variables) {
    if (IsNonVolatile (Variable.Attributes) == NonVolatile) {
      Total += RecordSize (Variable);
    }
  }

  return Total;
}

// Linear search on GUID and exact, case-sensitive name; both must match. The iterator points into
// the vector passed in and is invalid once that vector is modified.
std::vector<VARIABLE>::const_iterator
Find (
  const std::vector<VARIABLE>  &Variables,
  const EFI_GUID               &Guid,
  const std::u16string         &Name
  )
{
  return std::find_if (Variables.begin (), Variables.end (), [&] (const VARIABLE &Variable) {
    return (std::memcmp (&Variable.VendorGuid, &Guid, sizeof (Guid)) == 0) && (Variable.Name == Name);
  });
}

/// The attribute checks of a write that do not depend on the store.
EFI_STATUS
CheckWriteAttributes (
  UINT32  Attributes
  )
{
  // Unknown bits are judged before unsupported ones: 0x110 is an invalid parameter because of
  // 0x100, while 0x10 alone is unsupported.
  if ((Attributes & ~kKnownAttributes) != 0) {
    return EFI_INVALID_PARAMETER;
  }

  if ((Attributes & kUnsupportedAttributes) != 0) {
    return EFI_UNSUPPORTED;
  }

  // Runtime access requires boot service access: 0x4 is refused, 0x6 passes. Attributes of 0 pass
  // as well, since SetVariable takes them as a deletion.
  if (((Attributes & EFI_VARIABLE_RUNTIME_ACCESS) != 0) && ((Attributes & EFI_VARIABLE_BOOTSERVICE_ACCESS) == 0)) {
    return EFI_INVALID_PARAMETER;
  }

  return EFI_SUCCESS;
}

} // namespace

VariableStore::VariableStore (
  std::filesystem::path  File,
  HostReport             Report
  )
  : mFile (std::move (File)),
    mReport (std::move (Report))
{
  // Must run after both members are initialized: it reads mFile and may report through mReport.
  Load ();
}

void
VariableStore::Tell (
  std::string_view  Message
  ) const
{
  if (mReport) {
    mReport (Message);
  } else {
    std::cerr << Message << '\n';
  }
}

void
VariableStore::Load ()
{
  // An empty path means a store in memory only; Save makes the same test.
  if (mFile.empty ()) {
    return;
  }

  std::vector<UINT8>  Bytes;
  std::string         Problem;
  // The size limit also bounds the loaded records to kStorageSize, since the rest of the largest
  // file is header and CRC. QueryVariableInfo subtracts usage from that figure and relies on it
  // not being exceeded.
  switch (ReadWholeFile (mFile, kMaxVariableFileSize, Bytes, Problem)) {
    case FILE_READ_RESULT::Absent:
      // A missing file is the normal first run, so nothing is reported.
      return;
    case FILE_READ_RESULT::Failed:
      break;
    case FILE_READ_RESULT::Read:
      if (std::optional<VARIABLE_FILE_CONTENT> Content = DecodeVariableFile (Bytes, Problem)) {
        mVariables     = std::move (Content->Variables);
        mMonotonicHigh = Content->MonotonicHigh;
        return;
      }

      break;
  }

  Tell ("variable file '" + mFile.string () + "': " + Problem + "; starting with an empty store");
}

// Takes the list as an argument instead of reading mVariables, so that SetVariable can write a
// candidate list before adopting it. Returns true without a file, which lets callers treat a
// memory-only store as saved.
bool
VariableStore::Save (
  const std::vector<VARIABLE>  &Variables,
  UINT32                       High
  )
{
  if (mFile.empty ()) {
    return true;
  }

  std::string  Problem;
  if (WriteFileAtomically (mFile, EncodeVariableFile (Variables, High), Problem)) {
    return true;
  }

  Tell ("variable file '" + mFile.string () + "': " + Problem + "; the change is refused");
  return false;
}

EFI_STATUS
VariableStore::StoreMonotonicHigh (
  UINT32  High
  )
{
  mMonotonicHigh = High;
  return Save (mVariables, High) ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

EFI_STATUS
VariableStore::GetVariable (
  IN     CONST CHAR16    *VariableName,
  IN     CONST EFI_GUID  *VendorGuid,
  OUT    UINT32          *Attributes OPTIONAL,
  IN OUT UINTN           *DataSize,
  OUT    VOID            *Data OPTIONAL
  ) const
{
  if ((VariableName == nullptr) || (VendorGuid == nullptr) || (DataSize == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  std::optional<std::u16string>  Name = ReadName (VariableName, kMaxNameCharacters);
  if (!Name) {
    // An overlong name is merely not found: SetVariable refuses such names.
    return EFI_NOT_FOUND;
  }

  auto  Found = Find (mVariables, ReadGuid (VendorGuid), *Name);
  if (Found == mVariables.end ()) {
    return EFI_NOT_FOUND;
  }

  //
  // The attributes come back with the size probe too, so that a caller
  // that only wants them needs no buffer.
  //
  if (Attributes != nullptr) {
    *Attributes = Found->Attributes;
  }

  if (*DataSize < Found->Data.size ()) {
    *DataSize = Found->Data.size ();
    return EFI_BUFFER_TOO_SMALL;
  }

  // Checked after the size, so a probe with a null buffer and a size of 0 learns the needed size;
  // a null buffer is an error once the stated size would suffice.
  if (Data == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  std::memcpy (Data, Found->Data.data (), Found->Data.size ());
  *DataSize = Found->Data.size ();
  return EFI_SUCCESS;
}

EFI_STATUS
VariableStore::GetNextVariableName (
  IN OUT UINTN     *VariableNameSize,
  IN OUT CHAR16    *VariableName,
  IN OUT EFI_GUID  *VendorGuid
  ) const
{
  if ((VariableNameSize == nullptr) || (VariableName == nullptr) || (VendorGuid == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  // The stated buffer size bounds the scan for the previous name. An odd byte is dropped: 7 bytes
  // allow 3 characters.
  size_t                         Limit = std::min<UINT64> (*VariableNameSize / sizeof (CHAR16), kMaxNameCharacters);
  std::optional<std::u16string>  Name  = ReadName (VariableName, Limit);
  if (!Name) {
    return EFI_INVALID_PARAMETER;
  }

  auto  Next = mVariables.begin ();
  // An empty name starts the enumeration, and the GUID is then ignored. Otherwise name and GUID
  // must identify an existing variable, so deleting the one last returned makes the next call
  // fail.
  if (!Name->empty ()) {
    auto  Previous = Find (mVariables, ReadGuid (VendorGuid), *Name);
    if (Previous == mVariables.end ()) {
      return EFI_INVALID_PARAMETER;
    }

    Next = Previous + 1;
  }

  if (Next == mVariables.end ()) {
    return EFI_NOT_FOUND;
  }

  //
  // A buffer that is too small is left as it was, so that the caller can
  // copy the previous name into a larger one and ask again.
  //
  UINT64  Needed = NameSize (Next->Name);
  if (*VariableNameSize < Needed) {
    *VariableNameSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }

  // Needed includes the terminator, which c_str () supplies.
  std::memcpy (VariableName, Next->Name.c_str (), Needed);
  std::memcpy (VendorGuid, &Next->VendorGuid, sizeof (EFI_GUID));
  *VariableNameSize = Needed;
  return EFI_SUCCESS;
}

EFI_STATUS
VariableStore::SetVariable (
  IN CONST CHAR16    *VariableName,
  IN CONST EFI_GUID  *VendorGuid,
  IN UINT32          Attributes,
  IN UINTN           DataSize,
  IN CONST VOID      *Data
  )
{
  if ((VariableName == nullptr) || (VendorGuid == nullptr) || ((DataSize != 0) && (Data == nullptr))) {
    return EFI_INVALID_PARAMETER;
  }

  std::optional<std::u16string>  Name = ReadName (VariableName, kMaxNameCharacters);
  if (!Name || Name->empty ()) {
    return EFI_INVALID_PARAMETER;
  }

  // Comes before the deletion branch, so a deletion with unknown or unsupported bits is refused
  // too.
  EFI_STATUS  Status = CheckWriteAttributes (Attributes);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  EFI_GUID  Guid   = ReadGuid (VendorGuid);
  auto      Found  = Find (mVariables, Guid, *Name);
  bool      Append = (Attributes & EFI_VARIABLE_APPEND_WRITE) != 0;
  // Append describes this write and is not stored: 0x47 appends to a variable whose attributes are
  // 0x07. Without the mask the comparison with the stored attributes would fail.
  UINT32    Kept   = Attributes & ~EFI_VARIABLE_APPEND_WRITE;

  //
  // A deletion removes the variable whatever attributes it was created
  // with: nothing of it remains whose attributes could change.
  //
  if (((Kept & kAccessAttributes) == 0) || ((DataSize == 0) && !Append)) {
    if (Found == mVariables.end ()) {
      return EFI_NOT_FOUND;
    }

    // Found keeps pointing into the untouched mVariables, so its offset can be applied to the copy
    // and its attributes read after the erase.
    std::vector<VARIABLE>  Next = mVariables;
    Next.erase (Next.begin () + (Found - mVariables.begin ()));
    if (IsNonVolatile (Found->Attributes) && !Save (Next, mMonotonicHigh)) {
      return EFI_DEVICE_ERROR;
    }

    mVariables = std::move (Next);
    return EFI_SUCCESS;
  }

  if ((Found != mVariables.end ()) && (Found->Attributes != Kept)) {
    return EFI_INVALID_PARAMETER;
  }

  // A replacement drops the old data, so just an append counts it. Appending 30 bytes to 100 under
  // the name "Boot" is measured as 10 + 100 + 30 = 140.
  UINT64  OldSize = (Append && (Found != mVariables.end ())) ? Found->Data.size () : 0;
  // DataSize is tested alone first so that the sum after it cannot wrap.
  if ((DataSize > kMaxVariableSize) || (NameSize (*Name) + OldSize + DataSize > kMaxVariableSize)) {
    return EFI_INVALID_PARAMETER;
  }

  // Only an append gets here with no data. It succeeds without creating a missing variable or
  // writing the file.
  if (DataSize == 0) {
    return EFI_SUCCESS;
  }

  std::vector<VARIABLE>  Next = mVariables;
  VARIABLE               *Variable;
  if (Found == mVariables.end ()) {
    Next.push_back (VARIABLE { Guid, *Name, Kept, {} });
    Variable = &Next.back ();
  } else {
    // An existing variable keeps its place, so updating it does not disturb an enumeration in
    // progress.
    Variable = &Next[static_cast<size_t> (Found - mVariables.begin ())];
  }

  const UINT8  *Bytes = static_cast<const UINT8 *> (Data);
  if (Append) {
    Variable->Data.insert (Variable->Data.end (), Bytes, Bytes + DataSize);
  } else {
    Variable->Data.assign (Bytes, Bytes + DataSize);
  }

  // Measured on the finished copy, so a replacement is charged by its new size; filling the
  // storage exactly is allowed.
  if (Usage (Next, IsNonVolatile (Kept)) > kStorageSize) {
    return EFI_OUT_OF_RESOURCES;
  }

  if (IsNonVolatile (Kept) && !Save (Next, mMonotonicHigh)) {
    return EFI_DEVICE_ERROR;
  }

  // The commit comes last, after the file has been replaced, so memory does not hold a
  // non-volatile change that failed to save.
  mVariables = std::move (Next);
  return EFI_SUCCESS;
}

EFI_STATUS
VariableStore::QueryVariableInfo (
  IN  UINT32  Attributes,
  OUT UINT64  *MaximumVariableStorageSize,
  OUT UINT64  *RemainingVariableStorageSize,
  OUT UINT64  *MaximumVariableSize
  ) const
{
  if ((MaximumVariableStorageSize == nullptr) || (RemainingVariableStorageSize == nullptr) ||
      (MaximumVariableSize == nullptr))
  {
    return EFI_INVALID_PARAMETER;
  }

  //
  // APPEND_WRITE describes a write, not a class of variables.
  //
  UINT32      Class  = Attributes & ~EFI_VARIABLE_APPEND_WRITE;
  EFI_STATUS  Status = CheckWriteAttributes (Class);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  // Catches classes without access bits, such as 0 or non-volatile alone, which the attribute
  // check lets through.
  if ((Class & EFI_VARIABLE_BOOTSERVICE_ACCESS) == 0) {
    return EFI_INVALID_PARAMETER;
  }

  *MaximumVariableStorageSize   = kStorageSize;
  *RemainingVariableStorageSize = kStorageSize - Usage (mVariables, IsNonVolatile (Class));
  *MaximumVariableSize          = kMaxVariableSize;
  return EFI_SUCCESS;
}

} // namespace Kov::Host
