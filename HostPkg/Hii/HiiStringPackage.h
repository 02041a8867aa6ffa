/** @file
  One string package as the test platform's HII database keeps it: the
  package's bytes as they were registered (so that an export gives back
  exactly what came in) and its strings by id.

  Packages come from images, so everything read from them is outside input:
  every length and offset is checked against the package before use, and a
  package that does not parse is refused as a whole.
**/

#ifndef KOV_HOST_HII_STRING_PACKAGE_H_
#define KOV_HOST_HII_STRING_PACKAGE_H_

#include <Uefi.h>

#include <Uefi/HiiPackage.h>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kov::Host {

/// TRUE when the two RFC 4646 tags are equal; tags ignore case.
bool
LanguagesMatch (
  std::string_view  Left,
  std::string_view  Right
  );

class HiiStringPackage {
public:
  /// Reads a whole string package (its header included).  Refused (no
  /// value) when a length or offset leaves the package, the (first)
  /// language is missing, a text is not terminated, an id passes 0xFFFF, a duplicate
  /// names a string not defined before it, the end block is missing, or a
  /// block is of a kind the database does not read (the SCSU-compressed
  /// ones and unknown types).  Font blocks and the font of a string are
  /// read over and not kept.
  static std::optional<HiiStringPackage>
  Parse (
    std::span<const UINT8>  Package
    );

  /// An empty package for Language, whose printable name is string
  /// LanguageName (0: none).
  HiiStringPackage (
    std::string_view  Language,
    EFI_STRING_ID     LanguageName
    );

  /// The package as it is to be exported: the registered bytes until a
  /// string changes, then the package written anew (string blocks and
  /// skips only).
  const std::vector<UINT8> &
  Bytes () const
  {
    return mBytes;
  }

  /// The language (the header's first language; more may follow after a
  /// ';' as secondary languages).
  std::string_view
  Language () const;

  /// The secondary languages, ';'-separated, possibly empty.
  std::string_view
  SecondaryLanguages () const;

  EFI_STRING_ID
  LanguageName () const
  {
    return mLanguageName;
  }

  /// The text of string Id, or null when this package does not define it.
  const std::u16string *
  Find (
    EFI_STRING_ID  Id
    ) const;

  /// The highest id the package's blocks reach (defined or skipped), 0 for
  /// none.
  EFI_STRING_ID
  HighestId () const
  {
    return mHighestId;
  }

  /// Defines or replaces string Id and rewrites the package's bytes;
  /// FALSE (and nothing changed) when the package would outgrow the 24-bit
  /// length of a package header.
  bool
  Set (
    EFI_STRING_ID          Id,
    const std::u16string   &Text
    );

  /// Sets the header's language name id and rewrites the bytes; FALSE as
  /// for Set.
  bool
  SetLanguageName (
    EFI_STRING_ID  Id
    );

private:
  HiiStringPackage () = default;

  bool
  Rewrite ();

  std::string                              mLanguages;      // the header's language field
  EFI_STRING_ID                            mLanguageName = 0;
  EFI_STRING_ID                            mHighestId    = 0;
  std::map<EFI_STRING_ID, std::u16string>  mStrings;
  std::vector<UINT8>                       mBytes;
};

} // namespace Kov::Host

#endif // KOV_HOST_HII_STRING_PACKAGE_H_
