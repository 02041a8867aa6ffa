/** @file
  The two protocol records and their EFIAPI members, which bounce into the
  HiiStore behind them.
**/

#include "HostHiiDatabase.h"
#include "HiiStore.h"

#include <new>

namespace Kov::Host {

namespace {

//
// Each record begins with the protocol table, so that the table's address,
// which images hold and pass back as This, is the record's.
//
template <typename PROTOCOL>
struct ProtocolRecord {
  PROTOCOL    Protocol;
  HiiStore    *Store;
};

template <typename PROTOCOL, auto MEMBER>
struct Bounce;

template <typename PROTOCOL, typename... ARGUMENTS, EFI_STATUS (HiiStore::*MEMBER)(ARGUMENTS...)>
struct Bounce<PROTOCOL, MEMBER> {
  static EFI_STATUS EFIAPI
  Call (
    CONST PROTOCOL  *This,
    ARGUMENTS...    Arguments
    )
  {
    if (This == nullptr) {
      return EFI_INVALID_PARAMETER;
    }

    //
    // The caller is image code, through which no C++ exception may pass:
    // running out of host memory becomes the status UEFI has for it.
    //
    try {
      return (reinterpret_cast<const ProtocolRecord<PROTOCOL> *>(This)->Store->*MEMBER)(Arguments...);
    } catch (const std::bad_alloc &) {
      return EFI_OUT_OF_RESOURCES;
    }
  }
};

template <auto MEMBER>
constexpr auto  kDatabaseMember = &Bounce<EFI_HII_DATABASE_PROTOCOL, MEMBER>::Call;

template <auto MEMBER>
constexpr auto  kStringMember = &Bounce<EFI_HII_STRING_PROTOCOL, MEMBER>::Call;

} // namespace

struct HiiDatabase::Records {
  HiiStore                                     Store;
  ProtocolRecord<EFI_HII_DATABASE_PROTOCOL>    Database;
  ProtocolRecord<EFI_HII_STRING_PROTOCOL>      String;
};

HiiDatabase::HiiDatabase (
  ) : mRecords (std::make_unique<Records> ())
{
  mRecords->Database = {
    {
      kDatabaseMember<&HiiStore::NewPackageList>,
      kDatabaseMember<&HiiStore::RemovePackageList>,
      kDatabaseMember<&HiiStore::UpdatePackageList>,
      kDatabaseMember<&HiiStore::ListPackageLists>,
      kDatabaseMember<&HiiStore::ExportPackageLists>,
      kDatabaseMember<&HiiStore::RegisterPackageNotify>,
      kDatabaseMember<&HiiStore::UnregisterPackageNotify>,
      kDatabaseMember<&HiiStore::FindKeyboardLayouts>,
      kDatabaseMember<&HiiStore::GetKeyboardLayout>,
      kDatabaseMember<&HiiStore::SetKeyboardLayout>,
      kDatabaseMember<&HiiStore::GetPackageListHandle>,
    },
    &mRecords->Store
  };
  mRecords->String = {
    {
      kStringMember<&HiiStore::NewString>,
      kStringMember<&HiiStore::GetString>,
      kStringMember<&HiiStore::SetString>,
      kStringMember<&HiiStore::GetLanguages>,
      kStringMember<&HiiStore::GetSecondaryLanguages>,
    },
    &mRecords->Store
  };
}

HiiDatabase::~HiiDatabase () = default;

EFI_HII_DATABASE_PROTOCOL *
HiiDatabase::DatabaseProtocol ()
{
  return &mRecords->Database.Protocol;
}

EFI_HII_STRING_PROTOCOL *
HiiDatabase::StringProtocol ()
{
  return &mRecords->String.Protocol;
}

size_t
HiiDatabase::PackageListCount () const
{
  return mRecords->Store.PackageListCount ();
}

std::vector<HII_PACKAGE_LIST_ENTRY>
HiiDatabase::PackageLists () const
{
  return mRecords->Store.PackageLists ();
}

} // namespace Kov::Host
