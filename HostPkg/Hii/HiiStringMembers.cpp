/** @file
  The HII string members over the string packages of the registered lists.

  Languages match without regard to case, as RFC 4646 tags do; choosing
  the best language for a request is the caller's part.  The database
  keeps no fonts: a string's font information is never handed out (a
  caller asking for it gets null), and a font given with a new or changed
  string is refused.
**/

#include "HiiStore.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace Kov::Host {

namespace {

// Far more than any RFC 4646 tag needs.
constexpr size_t  kMaximumTagLength = 255;

} // namespace

EFI_STATUS
HiiStore::NewString (
  EFI_HII_HANDLE         PackageList,
  EFI_STRING_ID          *StringId,
  CONST CHAR8            *Language,
  CONST CHAR16           *LanguageName,
  CONST CHAR16           *String,
  CONST EFI_FONT_INFO    *StringFontInfo
  )
{
  if ((StringId == nullptr) || (Language == nullptr) || (String == nullptr) || (StringFontInfo != nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  //
  // The language may name a new package: it must be one tag (a list is no
  // language) of a tag's length.
  //
  std::string_view  Tag (Language, strnlen (Language, kMaximumTagLength + 1));
  if (Tag.empty () || (Tag.size () > kMaximumTagLength) || (Tag.find (';') != std::string_view::npos)) {
    return EFI_INVALID_PARAMETER;
  }

  PackageListRecord  *List = FindList (PackageList);
  if (List == nullptr) {
    return EFI_NOT_FOUND;
  }

  //
  // The new id is new in every language of the list: one past the highest
  // id that any of its string packages reaches.
  //
  UINT32  NewId = 1;
  for (const PackagePointer &Package : List->Packages) {
    if (Package->Strings.has_value ()) {
      NewId = std::max<UINT32> (NewId, Package->Strings->HighestId () + 1);
    }
  }

  if (NewId > MAX_UINT16) {
    return EFI_OUT_OF_RESOURCES;
  }

  HiiStringPackage  *Strings = FindStringPackage (*List, Language);
  PackagePointer    Created;
  if (Strings == nullptr) {
    Created       = std::make_shared<StoredPackage> ();
    Created->Type = EFI_HII_PACKAGE_STRINGS;
    Created->Strings.emplace (Language, 0);
    Strings = &*Created->Strings;
  }

  if (!Strings->Set (static_cast<EFI_STRING_ID>(NewId), String)) {
    return EFI_OUT_OF_RESOURCES;
  }

  //
  // A printable language name is kept only where the package has none yet;
  // it takes the id after the string's.  Failing to keep it does not undo
  // the string.
  //
  if ((LanguageName != nullptr) && (Strings->LanguageName () == 0) && (NewId < MAX_UINT16)) {
    EFI_STRING_ID  NameId = static_cast<EFI_STRING_ID>(NewId + 1);
    if (Strings->Set (NameId, LanguageName)) {
      (VOID)Strings->SetLanguageName (NameId);
    }
  }

  *StringId = static_cast<EFI_STRING_ID>(NewId);
  if (Created != nullptr) {
    List->Packages.push_back (Created);
    Notify (EFI_HII_DATABASE_NOTIFY_ADD_PACK, PackageList, { Created });
  }

  return EFI_SUCCESS;
}

EFI_STATUS
HiiStore::GetString (
  CONST CHAR8      *Language,
  EFI_HII_HANDLE   PackageList,
  EFI_STRING_ID    StringId,
  EFI_STRING       String,
  UINTN            *StringSize,
  EFI_FONT_INFO    **StringFontInfo
  )
{
  if ((Language == nullptr) || (StringSize == nullptr) || ((*StringSize != 0) && (String == nullptr))) {
    return EFI_INVALID_PARAMETER;
  }

  PackageListRecord  *List = FindList (PackageList);
  if (List == nullptr) {
    return EFI_NOT_FOUND;
  }

  if (StringFontInfo != nullptr) {
    *StringFontInfo = nullptr;
  }

  //
  // A language the list lacks, or a string that exists in the list's other
  // languages only, is the language's fault; a string no language defines
  // is not found.
  //
  HiiStringPackage      *Strings = FindStringPackage (*List, Language);
  const std::u16string  *Text    = (Strings == nullptr) ? nullptr : Strings->Find (StringId);
  if (Text == nullptr) {
    return ((Strings == nullptr) || DefinesString (*List, StringId)) ? EFI_INVALID_LANGUAGE : EFI_NOT_FOUND;
  }

  return CopyToCaller (Text->c_str (), (Text->size () + 1) * sizeof (CHAR16), String, StringSize);
}

EFI_STATUS
HiiStore::SetString (
  EFI_HII_HANDLE         PackageList,
  EFI_STRING_ID          StringId,
  CONST CHAR8            *Language,
  CONST CHAR16           *String,
  CONST EFI_FONT_INFO    *StringFontInfo
  )
{
  if ((Language == nullptr) || (String == nullptr) || (StringFontInfo != nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  PackageListRecord  *List = FindList (PackageList);
  if (List == nullptr) {
    return EFI_NOT_FOUND;
  }

  //
  // The string must exist in the list, though perhaps in other languages
  // only (an id that NewString gave out is reserved in every language).
  //
  HiiStringPackage  *Strings = FindStringPackage (*List, Language);
  if ((Strings == nullptr) || !DefinesString (*List, StringId)) {
    return EFI_NOT_FOUND;
  }

  return Strings->Set (StringId, String) ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

EFI_STATUS
HiiStore::GetLanguages (
  EFI_HII_HANDLE  PackageList,
  CHAR8           *Languages,
  UINTN           *LanguagesSize
  )
{
  if ((LanguagesSize == nullptr) || ((*LanguagesSize != 0) && (Languages == nullptr))) {
    return EFI_INVALID_PARAMETER;
  }

  PackageListRecord  *List = FindList (PackageList);
  if (List == nullptr) {
    return EFI_NOT_FOUND;
  }

  std::string  Joined;
  for (const PackagePointer &Package : List->Packages) {
    if (!Package->Strings.has_value () ||
        (FindStringPackage (*List, Package->Strings->Language ()) != &*Package->Strings))
    {
      continue;   // not a string package, or a later one of a language already listed
    }

    if (!Joined.empty ()) {
      Joined.push_back (';');
    }

    Joined.append (Package->Strings->Language ());
  }

  if (Joined.empty ()) {
    return EFI_NOT_FOUND;
  }

  return CopyToCaller (Joined.c_str (), Joined.size () + 1, Languages, LanguagesSize);
}

EFI_STATUS
HiiStore::GetSecondaryLanguages (
  EFI_HII_HANDLE  PackageList,
  CONST CHAR8     *PrimaryLanguage,
  CHAR8           *SecondaryLanguages,
  UINTN           *SecondaryLanguagesSize
  )
{
  if ((PrimaryLanguage == nullptr) || (SecondaryLanguagesSize == nullptr) ||
      ((*SecondaryLanguagesSize != 0) && (SecondaryLanguages == nullptr)))
  {
    return EFI_INVALID_PARAMETER;
  }

  PackageListRecord  *List = FindList (PackageList);
  if (List == nullptr) {
    return EFI_NOT_FOUND;
  }

  HiiStringPackage  *Strings = FindStringPackage (*List, PrimaryLanguage);
  if (Strings == nullptr) {
    return EFI_INVALID_LANGUAGE;
  }

  std::string  Secondary (Strings->SecondaryLanguages ());
  return CopyToCaller (Secondary.c_str (), Secondary.size () + 1, SecondaryLanguages, SecondaryLanguagesSize);
}

} // namespace Kov::Host
