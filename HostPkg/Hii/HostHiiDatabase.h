/** @file
  The test platform's HII database and HII string protocols.

  One HiiDatabase object holds the registered package lists and offers
  both protocol records; they live as long as the object.  The platform
  installs them for the images it runs, for example on one handle of its
  own:

    Kov::Host::HiiDatabase  Hii;

    InstallProtocolInterface (&Handle, &gEfiHiiDatabaseProtocolGuid, EFI_NATIVE_INTERFACE, Hii.DatabaseProtocol ());
    InstallProtocolInterface (&Handle, &gEfiHiiStringProtocolGuid, EFI_NATIVE_INTERFACE, Hii.StringProtocol ());

  The members are EFIAPI functions that images call directly.  They fill
  the callers' buffers and allocate nothing from an image's pool.  Package
  lists are copied at registration and checked there: a list with any
  malformed package is refused as a whole.  HII handles and notification
  handles are opaque values, never reused in the process.

  Supported: string packages in UCS-2 (single and multiple string blocks,
  with or without a font, duplicates, skips and extended blocks); any other
  package is kept as it came and exported unchanged.  Package notifications
  are given for every package type on registration, update, removal and
  export.  Not supported: SCSU-compressed strings (a list holding them is
  refused), fonts (no font information is returned or accepted), keyboard
  layouts (none is ever found), and the device-path package that a
  database may add for a list's driver handle.
**/

#ifndef KOV_HOST_HII_DATABASE_H_
#define KOV_HOST_HII_DATABASE_H_

#include <Protocol/HiiDatabase.h>
#include <Protocol/HiiString.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace Kov::Host {

/// A package list registered now, as the platform's reports name it.
struct HII_PACKAGE_LIST_ENTRY {
  EFI_GUID      Guid;
  EFI_HANDLE    DriverHandle;
};

class HiiDatabase {
public:
  HiiDatabase ();
  ~HiiDatabase ();
  HiiDatabase (const HiiDatabase &)            = delete;
  HiiDatabase &operator= (const HiiDatabase &) = delete;

  /// The record to install under gEfiHiiDatabaseProtocolGuid.
  EFI_HII_DATABASE_PROTOCOL *
  DatabaseProtocol ();

  /// The record to install under gEfiHiiStringProtocolGuid.
  EFI_HII_STRING_PROTOCOL *
  StringProtocol ();

  /// Number of package lists registered now (for the platform's reports).
  size_t
  PackageListCount () const;

  /// The package lists registered now, in the order of their HII handles.
  std::vector<HII_PACKAGE_LIST_ENTRY>
  PackageLists () const;

private:
  struct Records;

  std::unique_ptr<Records>  mRecords;
};

} // namespace Kov::Host

#endif // KOV_HOST_HII_DATABASE_H_
