/** @file
  Arbitrary bytes as a package list handed to NewPackageList, then every
  string of every language read back, a string changed, and the export
  registered again.  Beyond memory safety it checks two properties: an
  accepted list exports exactly as it came in, and whatever the database
  exports (after a change too) it accepts again.
**/

#include <HostHiiDatabase.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Longer inputs are skipped, which bounds the work of one run.
constexpr size_t         kMaximumInput = 64 * 1024;
// The last id read, inclusive: ids 0 to 80 are tried in each language, id 0 being one that no
// string may have.
constexpr EFI_STRING_ID  kIdsRead      = 80;

// Traps in every build, where assert would vanish under NDEBUG; the fuzzer records the trap as a
// crash.
void
Require (
  bool  Condition
  )
{
  if (!Condition) {
    __builtin_trap ();
  }
}

// Asks for the size with no buffer, then fills a vector of just that size. The probe must report a
// buffer too small, as even an empty list has a header to export.
std::vector<UINT8>
Export (
  EFI_HII_DATABASE_PROTOCOL  *Database,
  EFI_HII_HANDLE             Handle
  )
{
  UINTN  Size = 0;

  Require (Database->ExportPackageLists (Database, Handle, &Size, nullptr) == EFI_BUFFER_TOO_SMALL);
  std::vector<UINT8>  Exported (Size);
  Require (Database->ExportPackageLists (Database, Handle, &Size,
                                         reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(Exported.data ())) ==
           EFI_SUCCESS);
  return Exported;
}

/// The list's languages, each NUL-terminated in turn.
std::vector<std::string>
Languages (
  EFI_HII_STRING_PROTOCOL  *Strings,
  EFI_HII_HANDLE           Handle
  )
{
  UINTN  Size = 0;

  // An accepted list need not have a string package, so any other answer to the probe counts as no
  // languages and is no failure.
  if (Strings->GetLanguages (Strings, Handle, nullptr, &Size) != EFI_BUFFER_TOO_SMALL) {
    return {};
  }

  std::string  Joined (Size, '\0');
  Require (Strings->GetLanguages (Strings, Handle, Joined.data (), &Size) == EFI_SUCCESS);
  // Size counts the terminator, which must not become part of the last tag.
  Joined.resize (Size - 1);

  std::vector<std::string>  Result;
  // For "en-US;fr-FR" End is 5, then 11, and Start moves from 0 to 6 to 12, past the length of 11,
  // which ends the loop.
  for (size_t Start = 0; Start <= Joined.size ();) {
    size_t  End = Joined.find (';', Start);
    End = (End == std::string::npos) ? Joined.size () : End;
    Result.push_back (Joined.substr (Start, End - Start));
    Start = End + 1;
  }

  return Result;
}

void
ReadEveryString (
  EFI_HII_STRING_PROTOCOL         *Strings,
  EFI_HII_HANDLE                  Handle,
  const std::vector<std::string>  &Languages
  )
{
  for (const std::string &Language : Languages) {
    for (EFI_STRING_ID StringId = 0; StringId <= kIdsRead; StringId++) {
      UINTN  Size = 0;
      if (Strings->GetString (Strings, Language.c_str (), Handle, StringId, nullptr, &Size, nullptr) !=
          EFI_BUFFER_TOO_SMALL)
      {
        continue;
      }

      // The size is in bytes and covers the terminator, so it is even and at least 2; the division
      // below and Text.back rely on that.
      Require ((Size >= sizeof (CHAR16)) && (Size % sizeof (CHAR16) == 0));
      std::u16string  Text (Size / sizeof (CHAR16), u'\0');
      Require (Strings->GetString (Strings, Language.c_str (), Handle, StringId, Text.data (), &Size, nullptr) ==
               EFI_SUCCESS);
      Require (Text.back () == u'\0');
    }
  }
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput (
  const UINT8  *Data,
  size_t       Size
  )
{
  // Without a whole header there is no length field to read.
  if ((Size < sizeof (EFI_HII_PACKAGE_LIST_HEADER)) || (Size > kMaximumInput)) {
    return 0;
  }

  //
  // The list's own length tells the database how much to read; it may say
  // less than the input holds, never more.
  //
  std::vector<UINT8>  List (Data, Data + Size);
  UINT32              Length;
  // Copied bytewise, because a byte vector is not to be read through a pointer to another type.
  std::memcpy (&Length, List.data () + OFFSET_OF (EFI_HII_PACKAGE_LIST_HEADER, PackageLength), sizeof (Length));
  // An input of 100 bytes that claims 5000 is cut to 100. A length that is too small stays, for
  // the database to judge.
  if (Length > Size) {
    Length = static_cast<UINT32>(Size);
    std::memcpy (List.data () + OFFSET_OF (EFI_HII_PACKAGE_LIST_HEADER, PackageLength), &Length, sizeof (Length));
  }

  // A new database for each input, so that a crash depends on that input alone.
  Kov::Host::HiiDatabase     Hii;
  EFI_HII_DATABASE_PROTOCOL  *Database = Hii.DatabaseProtocol ();
  EFI_HII_STRING_PROTOCOL    *Strings  = Hii.StringProtocol ();
  EFI_HII_HANDLE             Handle    = nullptr;

  if (Database->NewPackageList (Database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(List.data ()), nullptr,
                                &Handle) != EFI_SUCCESS)
  {
    // A refused list must leave nothing registered.
    Require (Hii.PackageListCount () == 0);
    return 0;
  }

  // Bytes past Length are not part of the list and are left out of the comparison.
  Require (Export (Database, Handle) == std::vector<UINT8>(List.begin (), List.begin () + Length));

  std::vector<std::string>  Found = Languages (Strings, Handle);
  ReadEveryString (Strings, Handle, Found);

  // Both results are ignored: id 1 may be undefined and the ids may have run out. What counts is
  // that the list still exports and registers afterwards, changed or not.
  if (!Found.empty ()) {
    EFI_STRING_ID  StringId = 0;
    (VOID)Strings->SetString (Strings, Handle, 1, Found.front ().c_str (), u"changed", nullptr);
    (VOID)Strings->NewString (Strings, Handle, &StringId, "zz-ZZ", u"name", u"added", nullptr);
  }

  std::vector<UINT8>  Exported = Export (Database, Handle);
  EFI_HII_HANDLE      Again    = nullptr;
  Require (Database->NewPackageList (Database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(Exported.data ()),
                                     nullptr, &Again) == EFI_SUCCESS);
  // Reading the second list walks the string blocks as the database wrote them.
  ReadEveryString (Strings, Again, Languages (Strings, Again));
  // The first handle must have stayed valid through the changes and beside a second list with the
  // same GUID.
  Require (Database->RemovePackageList (Database, Handle) == EFI_SUCCESS);
  Require (Database->RemovePackageList (Database, Again) == EFI_SUCCESS);
  return 0;
}
