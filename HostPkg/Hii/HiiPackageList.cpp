/** @file
  The package-list format: checking and splitting a list that an image
  passed in, and writing a list out again for an export.
**/

#include "HiiStore.h"

#include <cstring>

namespace Kov::Host {

namespace {

// Checks a package list and splits it into stored packages, and does the reverse for an export.
// ParsePackageList walks from the list header from package to package by each length, hands string
// packages to HiiStringPackage::Parse, and returns what it collected only on reaching a valid end
// package. ExportList writes header, packages and a fresh end package, with ExportedListSize
// giving both the buffer size and the length field.
constexpr size_t  kListHeaderSize    = sizeof (EFI_HII_PACKAGE_LIST_HEADER);
constexpr size_t  kPackageHeaderSize = sizeof (EFI_HII_PACKAGE_HEADER);
constexpr size_t  kGuidPackageSize   = kPackageHeaderSize + sizeof (EFI_GUID);

// Copies the bytes because a package starts wherever the previous one ended, which need not be a
// multiple of four.
UINT32
LoadUint32 (
  const UINT8  *Bytes
  )
{
  UINT32  Value;

  std::memcpy (&Value, Bytes, sizeof (Value));
  return Value;
}

} // namespace

std::optional<std::vector<PackagePointer>>
ParsePackageList (
  std::span<const UINT8>  List
  )
{
  std::vector<PackagePointer>  Packages;

  if ((List.size () < kListHeaderSize + kPackageHeaderSize) ||
      (LoadUint32 (List.data () + OFFSET_OF (EFI_HII_PACKAGE_LIST_HEADER, PackageLength)) != List.size ()))
  {
    return std::nullopt;
  }

  size_t  Offset = kListHeaderSize;
  for (;;) {
    // Offset never passes the list's size, so the subtraction cannot wrap. Running out of bytes
    // here means the end package never came.
    if (List.size () - Offset < kPackageHeaderSize) {
      return std::nullopt;
    }

    UINT32  Header = LoadUint32 (List.data () + Offset);
    // The low 24 bits are the length, header included, and the top 8 the type: 0x02000010 is type
    // 2 with 16 bytes.
    size_t  Length = Header & 0xFFFFFF;
    UINT8   Type   = static_cast<UINT8>(Header >> 24);
    if ((Length < kPackageHeaderSize) || (Length > List.size () - Offset)) {
      return std::nullopt;
    }

    //
    // The end package closes the list: a bare header, and nothing after it.
    //
    if (Type == EFI_HII_PACKAGE_END) {
      if ((Length != kPackageHeaderSize) || (Offset + Length != List.size ())) {
        return std::nullopt;
      }

      return Packages;
    }

    auto  Stored = std::make_shared<StoredPackage> ();
    auto  Bytes  = List.subspan (Offset, Length);
    Stored->Type = Type;
    if (Type == EFI_HII_PACKAGE_STRINGS) {
      Stored->Strings = HiiStringPackage::Parse (Bytes);
      if (!Stored->Strings.has_value ()) {
        return std::nullopt;
      }
    } else {
      if (Type == EFI_HII_PACKAGE_TYPE_GUID) {
        if (Length < kGuidPackageSize) {
          return std::nullopt;
        }

        std::memcpy (&Stored->Guid, Bytes.data () + kPackageHeaderSize, sizeof (EFI_GUID));
      }

      // String packages leave Bytes empty, since Package () takes theirs from Strings.
      Stored->Bytes.assign (Bytes.begin (), Bytes.end ());
    }

    Packages.push_back (std::move (Stored));
    Offset += Length;
  }
}

size_t
ExportedListSize (
  const std::vector<PackagePointer>  &Packages
  )
{
  // The end package is counted here because the parser drops it: packages of 30 and 10 bytes give
  // 20 + 4 + 40 = 64.
  size_t  Size = kListHeaderSize + kPackageHeaderSize;

  for (const PackagePointer &Package : Packages) {
    Size += Package->Package ().size ();
  }

  return Size;
}

// Output must have room for ExportedListSize (Packages) bytes. The result points just past the end
// package, so a caller can write the next list there.
UINT8 *
ExportList (
  const EFI_GUID                     &Guid,
  const std::vector<PackagePointer>  &Packages,
  UINT8                              *Output
  )
{
  EFI_HII_PACKAGE_LIST_HEADER  Header;
  EFI_HII_PACKAGE_HEADER       End = { kPackageHeaderSize, EFI_HII_PACKAGE_END };

  Header.PackageListGuid = Guid;
  Header.PackageLength   = static_cast<UINT32>(ExportedListSize (Packages));
  std::memcpy (Output, &Header, sizeof (Header));
  Output += sizeof (Header);
  for (const PackagePointer &Package : Packages) {
    const std::vector<UINT8>  &Bytes = Package->Package ();
    std::memcpy (Output, Bytes.data (), Bytes.size ());
    Output += Bytes.size ();
  }

  std::memcpy (Output, &End, sizeof (End));
  return Output + sizeof (End);
}

} // namespace Kov::Host
