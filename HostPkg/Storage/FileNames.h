/** @file
  Names on a folder volume: the text conversions between the file
  protocol's UTF-16 and the host's UTF-8, the rules a FAT long name obeys,
  comparison without regard to case, and the splitting of a protocol path
  into its components.

  Every name an image passes in goes through these checks before it reaches
  the host, so that a name can neither leave the volume's folder nor name
  something FAT could not hold.
**/

#ifndef KOV_HOST_STORAGE_FILE_NAMES_H_
#define KOV_HOST_STORAGE_FILE_NAMES_H_

#include <Uefi.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kov::Host {

/// The longest file name (one path component), in UTF-16 code units.
inline constexpr size_t  kMaxFileNameLength = 255;

/// The longest path that Open or SetInfo accepts, in UTF-16 code units.
/// Strings from images carry no length, so every scan stops here.
inline constexpr size_t  kMaxFilePathLength = 32768;

/// The longest volume label, as on FAT.
inline constexpr size_t  kMaxVolumeLabelLength = 11;

/// The NUL-terminated Text as a view, or nothing when Text is null or no
/// terminator comes within MaxLength characters.
std::optional<std::u16string_view>
BoundedString (
  const CHAR16  *Text,
  size_t        MaxLength
  );

/// Text in UTF-8, or nothing when it holds an unpaired surrogate.
std::optional<std::string>
Utf16ToUtf8 (
  std::u16string_view  Text
  );

/// Text in UTF-16, or nothing when it is not well-formed UTF-8 (overlong
/// forms and encoded surrogates included).
std::optional<std::u16string>
Utf8ToUtf16 (
  std::string_view  Text
  );

/// TRUE when Name can be a FAT long name: 1 to kMaxFileNameLength
/// characters, no control character, none of \ / : * ? " < > |, and
/// neither "." nor "..".
bool
IsValidFileName (
  std::u16string_view  Name
  );

/// TRUE when Label can be a volume label: at most kMaxVolumeLabelLength
/// characters under the same character rules (the empty label included).
bool
IsValidVolumeLabel (
  std::u16string_view  Label
  );

/// Compares two names without regard to case (the platform collation's
/// case mapping): negative, zero or positive.
int
CompareNamesNoCase (
  std::u16string_view  First,
  std::u16string_view  Second
  );

inline bool
NamesEqualNoCase (
  std::u16string_view  First,
  std::u16string_view  Second
  )
{
  return CompareNamesNoCase (First, Second) == 0;
}

/// Name with every character in upper case under the same mapping: two
/// names are equal without regard to case exactly when these are equal.
std::u16string
FoldedName (
  std::u16string_view  Name
  );

/// Splits a path at its '\' separators.  Absolute is TRUE when the path
/// starts with '\'.  Components are "", "." (both mean the directory
/// reached so far), "..", or valid file names; anything else gives
/// EFI_INVALID_PARAMETER.
EFI_STATUS
SplitFilePath (
  std::u16string_view               Path,
  bool                              &Absolute,
  std::vector<std::u16string_view>  &Components
  );

} // namespace Kov::Host

#endif // KOV_HOST_STORAGE_FILE_NAMES_H_
