/** @file
  The HII database members: registration and its checks, removal, update,
  listing, export and notifications.
**/

#include "HiiTestFixture.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using namespace Kov::Test;

// Adds one valid list with an English and a French string package to the shared fixture. The list
// is built anew for each test, so a test may overwrite or reuse it freely.
class HiiDatabaseTest : public HiiDatabaseFixture {
protected:
  Bytes  BothLanguages = MakeList (kListGuid, { PackageOf (kEnglishBlob), PackageOf (kFrenchBlob) });
};

TEST_F (HiiDatabaseTest, RegisteredListIsACopy) {
  Bytes           List   = BothLanguages;
  EFI_HII_HANDLE  Handle = Register (List);

  // Destroys the caller's bytes after registration. The lookups below can then succeed only if the
  // database reads from memory of its own.
  std::ranges::fill (List, 0xCC);

  EXPECT_EQ (Text (Handle, "en-US", STR_GREETING), u"Hello %s");
  EXPECT_EQ (Text (Handle, "fr-FR", STR_PROMPT), u"%EInterpr\u00e9teur> %N");
  EXPECT_EQ (Hii.PackageListCount (), 1u);
}

TEST_F (HiiDatabaseTest, PackageListsNameTheirGuidAndDriver) {
  // Only the address of this variable matters: it serves as a distinct driver handle and is handed
  // back as it was given.
  int             Driver = 0;
  EFI_HII_HANDLE  First  = Register (BothLanguages, &Driver);

  Register (MakeList (kOtherListGuid, { PackageOf (kEnglishBlob) }));
  // Removing the first list and registering the same bytes again must put the new list behind the
  // one that stayed. An implementation that filled the free place would report the two entries the
  // other way round.
  EXPECT_EQ (Database->RemovePackageList (Database, First), EFI_SUCCESS);
  Register (BothLanguages, &Driver);

  std::vector<Kov::Host::HII_PACKAGE_LIST_ENTRY>  Lists = Hii.PackageLists ();
  ASSERT_EQ (Lists.size (), 2u);
  EXPECT_EQ (std::memcmp (&Lists[0].Guid, &kOtherListGuid, sizeof (EFI_GUID)), 0);
  // A list registered without a driver is reported with a null driver handle.
  EXPECT_EQ (Lists[0].DriverHandle, nullptr);
  EXPECT_EQ (std::memcmp (&Lists[1].Guid, &kListGuid, sizeof (EFI_GUID)), 0);
  EXPECT_EQ (Lists[1].DriverHandle, &Driver);
}

TEST_F (HiiDatabaseTest, HandlesAreNeverReused) {
  std::vector<EFI_HII_HANDLE>  Seen;

  // Registering and removing in turn gives an implementation that uses addresses or free slots as
  // handles the chance to repeat one; each new handle is compared with all those before it.
  for (int Round = 0; Round < 4; Round++) {
    EFI_HII_HANDLE  Handle = Register (BothLanguages);
    EXPECT_EQ (std::ranges::count (Seen, Handle), 0);
    Seen.push_back (Handle);
    EXPECT_EQ (Database->RemovePackageList (Database, Handle), EFI_SUCCESS);
  }

  // Another database in the same run does not hand out the same values.
  Kov::Host::HiiDatabase  Other;
  // Other has its own protocol record, so the call must go through that record and pass it as
  // This; Database belongs to the fixture's object.
  EFI_HII_HANDLE          OtherHandle = nullptr;
  ASSERT_EQ (Other.DatabaseProtocol ()->NewPackageList (Other.DatabaseProtocol (), AsList (BothLanguages), nullptr,
                                                        &OtherHandle),
             EFI_SUCCESS);
  EXPECT_EQ (std::ranges::count (Seen, OtherHandle), 0);
}

//
// Malformed lists.  Each case breaks one rule of a valid list; the
// database must refuse the list and register nothing.
//
struct MalformedCase {
  const char    *Name;
  Bytes         List;
};

// Overwrites four bytes of List at Offset, in the byte order of the host. The copy avoids an
// unaligned write, and the caller must keep Offset + 4 within the list. Used on a package header,
// one value sets both fields: 0x04000003 is type 4 in the top byte and length 3 in the lower 24
// bits.
void
SetUint32 (
  Bytes   &List,
  size_t  Offset,
  UINT32  Value
  )
{
  std::memcpy (List.data () + Offset, &Value, sizeof (Value));
}

/// A list of one en-US string package with these string blocks.
Bytes
StringList (
  std::initializer_list<UINT8>  Blocks
  )
{
  Bytes  BlockBytes (Blocks);

  // The blocks are taken as they stand, so a case must bring its own end block, 0x00, unless its
  // absence is the fault being tested.
  return MakeList (kListGuid, { MakeStringPackage ("en-US", BlockBytes) });
}

// Builds the cases in two ways: the first group alters single fields of a valid list, the second
// assembles lists whose outer lengths are right but whose package contents are not. Keep each case
// to one fault, or a refusal says nothing about the rule it is named after.
std::vector<MalformedCase>
MalformedLists ()
{
  const Bytes                 Valid        = MakeList (kListGuid, { PackageOf (kEnglishBlob) });
  const size_t                FirstPackage = sizeof (EFI_HII_PACKAGE_LIST_HEADER);
  // The end package is a bare four-byte header and comes last, so it starts four bytes before the
  // end of the list.
  const size_t                EndPackage   = Valid.size () - 4;
  std::vector<MalformedCase>  Cases;

  // Changes a fresh copy of Valid each time, so faults do not add up from case to case. It holds
  // references to locals of this function and must not be kept beyond it.
  auto  Mutated = [&] (const char *Name, const std::function<void (Bytes &)> &Change) {
                    Bytes  List = Valid;
                    Change (List);
                    Cases.push_back ({ Name, List });
                  };

  // Offset 16 is the list's length field, right after the GUID. A length of 20 covers the list
  // header only; the smallest valid list is 24 bytes, with the end package.
  Mutated ("list length below header and end", [] (Bytes &List) { List.resize (20); SetUint32 (List, 16, 20); });
  // The bytes remain in memory, but the stated length now ends 10 bytes before the end package.
  // The string package therefore runs past the list as stated.
  Mutated ("list length cuts into a package", [&] (Bytes &List) {
    SetUint32 (List, 16, static_cast<UINT32>(EndPackage - 10));
  });
  // A package's length includes its own four-byte header, so 3 is impossible. A walk over the
  // packages that trusted such lengths could stop advancing.
  Mutated ("package length below its header", [&] (Bytes &List) { SetUint32 (List, FirstPackage, 0x04000003); });
  // The length of the whole list, counted from the first package at offset 20, ends 20 bytes past
  // the list.
  Mutated ("package runs past the list", [&] (Bytes &List) {
    SetUint32 (List, FirstPackage, 0x04000000 | static_cast<UINT32>(List.size ()));
  });
  // The list length is corrected along with the cut, so that the missing end package is the only
  // fault and not a length that disagrees with the data.
  Mutated ("no end package", [&] (Bytes &List) {
    List.resize (EndPackage);
    SetUint32 (List, 16, static_cast<UINT32>(EndPackage));
  });
  // The end package claims 8 bytes, and those bytes do exist: four are added and the list length
  // follows. It is refused only because an end package has to be exactly a header.
  Mutated ("end package longer than a header", [&] (Bytes &List) {
    List.insert (List.end (), 4, 0);
    SetUint32 (List, EndPackage, 0xDF000008);
    SetUint32 (List, 16, static_cast<UINT32>(List.size ()));
  });
  // The added bytes are themselves a correct end package, type 0xDF and length 4. They are wrong
  // only because they follow the first one.
  Mutated ("bytes after the end package", [] (Bytes &List) {
    List.insert (List.end (), { 0x04, 0x00, 0x00, 0xDF });
    SetUint32 (List, 16, static_cast<UINT32>(List.size ()));
  });
  // In a string package the header size is at offset 4 and the offset of the string blocks at 8;
  // the next two cases change the latter.
  Mutated ("string package header past the package", [&] (Bytes &List) { SetUint32 (List, FirstPackage + 4, 0x1000); });
  // The fixed fields alone take 46 bytes before the language text, so blocks starting at 10 would
  // overlap them.
  Mutated ("string blocks start inside the header", [&] (Bytes &List) { SetUint32 (List, FirstPackage + 8, 10); });
  Mutated ("string blocks start past the package", [&] (Bytes &List) { SetUint32 (List, FirstPackage + 8, 0x1000); });
  // The language starts at offset 46 of the package and "en-US" has five letters, so byte 51 is
  // its terminator. Replacing it makes the text run on into the string blocks.
  Mutated ("language not terminated in the header", [&] (Bytes &List) { List[FirstPackage + 51] = 'X'; });

  // A GUID package must hold at least the 16 bytes of its GUID after the header; this one has 15.
  Cases.push_back ({ "GUID package without its GUID",
                     MakeList (kListGuid, { MakePackage (EFI_HII_PACKAGE_TYPE_GUID, Bytes (15, 0)) }) });
  Cases.push_back ({ "empty language", MakeList (kListGuid, { MakeStringPackage ("", Bytes{ 0x00 }) }) });
  Cases.push_back ({ "empty first language", MakeList (kListGuid, { MakeStringPackage (";en-US", Bytes{ 0x00 }) }) });
  // Block type 0x14 is one UCS-2 string: the text A and its two-byte terminator are complete here,
  // and only the end block is missing.
  Cases.push_back ({ "no end block", StringList ({ 0x14, 'A', 0, 0, 0 }) });
  Cases.push_back ({ "text runs past the package", StringList ({ 0x14, 'A', 0, 'B', 0 }) });
  // After the letter A one byte is left, half a character. A reader that checked only for a
  // remaining byte would read past the package.
  Cases.push_back ({ "text with an odd byte left", StringList ({ 0x14, 'A', 0, 0 }) });
  // The block is complete and the end block is there; only its compressed kind gets the list
  // refused.
  Cases.push_back ({ "SCSU string", StringList ({ 0x10, 'A', 0, 0x00 }) });
  Cases.push_back ({ "unknown block type", StringList ({ 0x50, 0x00 }) });
  // Ids count from 1, so the block before defines string 1 alone and a duplicate of string 5 has
  // nothing to copy.
  Cases.push_back ({ "duplicate of an undefined string", StringList ({ 0x14, 'A', 0, 0, 0, 0x20, 5, 0, 0x00 }) });
  // The skip of 0xFFFF ids uses up the whole range from 1, and the string after it would get id
  // 0x10000, which does not fit an EFI_STRING_ID.
  Cases.push_back ({ "string past id 0xFFFF", StringList ({ 0x21, 0xFF, 0xFF, 0x14, 'A', 0, 0, 0, 0x00 }) });
  // The same full skip followed by a short one of 2: the limit must hold for skipped ids too, even
  // though no string is defined. A 16-bit counter would wrap here unnoticed.
  Cases.push_back ({ "skips past the id space", StringList ({ 0x21, 0xFF, 0xFF, 0x22, 0x02, 0x00 }) });
  // The length of an extended block counts its own header, which is four bytes for this kind with
  // a 16-bit length, so 2 is too small.
  Cases.push_back ({ "extended block shorter than its header", StringList ({ 0x31, 0x40, 0x02, 0x00, 0x00 }) });
  // The kind with an 8-bit length: it claims 0x40 bytes where only the end block follows.
  Cases.push_back ({ "extended block past the package", StringList ({ 0x30, 0x01, 0x40, 0x00 }) });
  // The block announces three strings, but only A is there before the end block. The count must
  // not be trusted beyond the bytes present.
  Cases.push_back ({ "string count past the package", StringList ({ 0x16, 0x03, 0x00, 'A', 0, 0, 0, 0x00 }) });
  return Cases;
}

TEST_F (HiiDatabaseTest, MalformedListsAreRefusedWhole) {
  for (const MalformedCase &Case : MalformedLists ()) {
    SCOPED_TRACE (Case.Name);
    EFI_HII_HANDLE  Handle = nullptr;

    EXPECT_EQ (Database->NewPackageList (Database, AsList (Case.List), nullptr, &Handle), EFI_INVALID_PARAMETER);
    // A refused registration must leave the caller's handle as it was, here null.
    EXPECT_EQ (Handle, nullptr);
  }

  // Checked once after the loop: the count would show a list left behind by any of the cases.
  EXPECT_EQ (Hii.PackageListCount (), 0u);
}

TEST_F (HiiDatabaseTest, RegistrationChecksItsArguments) {
  EFI_HII_HANDLE  Handle = nullptr;

  EXPECT_EQ (Database->NewPackageList (Database, nullptr, nullptr, &Handle), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Database->NewPackageList (Database, AsList (BothLanguages), nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Hii.PackageListCount (), 0u);
}

// An empty list gets a handle like any other and exports unchanged. GetLanguages still answers
// EFI_NOT_FOUND for it, so that status does not by itself mean a bad handle.
TEST_F (HiiDatabaseTest, ListOfOnlyTheEndPackageIsValid) {
  EFI_HII_HANDLE  Handle = Register (MakeList (kListGuid, {}));
  UINTN           Size   = 0;

  EXPECT_EQ (Strings->GetLanguages (Strings, Handle, nullptr, &Size), EFI_NOT_FOUND);
  EXPECT_EQ (Export (Handle), MakeList (kListGuid, {}));
}

TEST_F (HiiDatabaseTest, RemovedListIsGone) {
  // Both lists have the same bytes and GUID. Removal must go by handle, or it could take the wrong
  // one.
  EFI_HII_HANDLE  Kept    = Register (BothLanguages);
  EFI_HII_HANDLE  Removed = Register (BothLanguages);

  EXPECT_EQ (Database->RemovePackageList (Database, Removed), EFI_SUCCESS);
  EXPECT_EQ (Database->RemovePackageList (Database, Removed), EFI_NOT_FOUND);
  EXPECT_EQ (Fetch (Removed, "en-US", STR_GREETING).Status, EFI_NOT_FOUND);
  EXPECT_EQ (Text (Kept, "en-US", STR_GREETING), u"Hello %s");
  EXPECT_EQ (Hii.PackageListCount (), 1u);
}

TEST_F (HiiDatabaseTest, ExportGivesBackWhatWasRegistered) {
  Bytes           Other   = MakeList (kOtherListGuid, { MakeGuidPackage (kGuidPackageGuid), EveryBlockKind () });
  EFI_HII_HANDLE  First   = Register (BothLanguages);
  EFI_HII_HANDLE  Second  = Register (Other);
  Bytes           Both    = BothLanguages;

  // Exporting all lists puts them one after the other, each complete with its own header and end
  // package; they are not merged into one list.
  Both.insert (Both.end (), Other.begin (), Other.end ());
  EXPECT_EQ (Export (First), BothLanguages);
  EXPECT_EQ (Export (Second), Other);
  EXPECT_EQ (Export (nullptr), Both) << "every list, in registration order";

  // One byte less than needed is the tightest failing size. The call must report the full size so
  // that the caller can allocate and try again.
  UINTN  Size = BothLanguages.size () - 1;
  Bytes  Short (Size);
  EXPECT_EQ (Database->ExportPackageLists (Database, First, &Size,
                                           reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(Short.data ())),
             EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Size, BothLanguages.size ());

  Size = 0;
  // A size of zero with a null buffer is otherwise a request for the size, but an unknown handle
  // is still reported as such.
  EXPECT_EQ (Database->ExportPackageLists (Database, StaleHandle (), &Size, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ (Database->ExportPackageLists (Database, First, nullptr, nullptr), EFI_INVALID_PARAMETER);
  // A null buffer is accepted only with a size of zero; together with a size that promises room it
  // is a bad argument.
  Size = 8;
  EXPECT_EQ (Database->ExportPackageLists (Database, First, &Size, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F (HiiDatabaseTest, UpdateReplacesPackagesOfTheKindsItCarries) {
  Bytes           English = MakeList (kListGuid, { PackageOf (kEnglishBlob), MakeGuidPackage (kGuidPackageGuid) });
  Bytes           French  = MakeList (kOtherListGuid, { PackageOf (kFrenchBlob) });
  EFI_HII_HANDLE  Handle  = Register (English);

  ASSERT_EQ (Database->UpdatePackageList (Database, Handle, AsList (French)), EFI_SUCCESS);

  // The string packages were replaced; the GUID package, of another kind,
  // stayed; the list keeps its own GUID.
  EXPECT_EQ (Fetch (Handle, "en-US", STR_GREETING).Status, EFI_INVALID_LANGUAGE);
  EXPECT_EQ (Text (Handle, "fr-FR", STR_GREETING), u"Bonjour %s");
  // The order shows how an update works: packages of the carried kind are taken out, what remains
  // keeps its place, and the new ones go to the end. The GUID package, registered second, is now
  // first.
  EXPECT_EQ (Export (Handle), MakeList (kListGuid, { MakeGuidPackage (kGuidPackageGuid), PackageOf (kFrenchBlob) }));
}

TEST_F (HiiDatabaseTest, FailedUpdateChangesNothing) {
  EFI_HII_HANDLE  Handle    = Register (BothLanguages);
  // The text A has no terminator, so the package does not parse. Since its kind is one the list
  // holds, an update that removed old packages before checking the new ones would lose both
  // languages.
  Bytes           Malformed = MakeList (kListGuid, { MakeStringPackage ("de-DE", Bytes{ 0x14, 'A', 0 }) });

  EXPECT_EQ (Database->UpdatePackageList (Database, Handle, AsList (Malformed)), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Database->UpdatePackageList (Database, Handle, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Database->UpdatePackageList (Database, StaleHandle (), AsList (BothLanguages)), EFI_NOT_FOUND);
  // Comparing the exported bytes after all three failures catches any change to the list, not only
  // missing strings.
  EXPECT_EQ (Export (Handle), BothLanguages);
}

TEST_F (HiiDatabaseTest, ListsAreFoundByPackageType) {
  EFI_HII_HANDLE  Plain    = Register (BothLanguages);
  EFI_HII_HANDLE  WithGuid = Register (MakeList (kOtherListGuid, { MakeGuidPackage (kGuidPackageGuid) }));
  EFI_HII_HANDLE  Forms    = Register (MakeList (kOtherListGuid, { MakePackage (EFI_HII_PACKAGE_FORMS, Bytes (6)) }));

  struct Case {
    UINT8                          Type;
    const EFI_GUID                 *Guid;
    EFI_STATUS                     Status;
    std::vector<EFI_HII_HANDLE>    Handles;
  };

  // Two of the registered lists carry this GUID as their list GUID, yet the search must find
  // nothing: it is compared with the GUIDs of GUID packages, not with those of lists.
  const EFI_GUID  Unknown = kOtherListGuid;
  const Case      Cases[] = {
    { EFI_HII_PACKAGE_TYPE_ALL,  nullptr,           EFI_SUCCESS,   { Plain, WithGuid, Forms } },
    { EFI_HII_PACKAGE_STRINGS,   nullptr,           EFI_SUCCESS,   { Plain } },
    { EFI_HII_PACKAGE_FORMS,     nullptr,           EFI_SUCCESS,   { Forms } },
    { EFI_HII_PACKAGE_TYPE_GUID, &kGuidPackageGuid, EFI_SUCCESS,   { WithGuid } },
    { EFI_HII_PACKAGE_TYPE_GUID, &Unknown,          EFI_NOT_FOUND, {} },
    { EFI_HII_PACKAGE_FONTS,     nullptr,           EFI_NOT_FOUND, {} },
  };

  for (const Case &Case : Cases) {
    // The conversion makes the trace print a number; an 8-bit type would be printed as a
    // character.
    SCOPED_TRACE (int (Case.Type));
    EFI_HII_HANDLE  Found[4] = {};
    UINTN           Size     = 0;

    // Cases that find nothing skip the size steps, because no size leads to a too-small answer
    // there.
    if (Case.Status == EFI_SUCCESS) {
      ASSERT_EQ (Database->ListPackageLists (Database, Case.Type, Case.Guid, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
      ASSERT_EQ (Size, Case.Handles.size () * sizeof (EFI_HII_HANDLE));
      // One byte short of the last handle must still be too small. For three 8-byte handles the
      // size is then 23, not 24.
      Size -= 1;
      ASSERT_EQ (Database->ListPackageLists (Database, Case.Type, Case.Guid, &Size, Found), EFI_BUFFER_TOO_SMALL);
    }

    Size = sizeof (Found);
    ASSERT_EQ (Database->ListPackageLists (Database, Case.Type, Case.Guid, &Size, Found), Case.Status);
    if (Case.Status == EFI_SUCCESS) {
      // On success Size holds the bytes written, so dividing by the size of a handle gives the
      // count. The handles are compared in order, which is that of registration.
      EXPECT_EQ (std::vector<EFI_HII_HANDLE>(Found, Found + Size / sizeof (EFI_HII_HANDLE)), Case.Handles);
    }
  }
}

TEST_F (HiiDatabaseTest, ListingChecksItsArguments) {
  EFI_HII_HANDLE  Found[2];
  UINTN           Size = sizeof (Found);

  // A matching list is registered first, so that a call which skipped its argument check would
  // succeed and not be hidden behind a not-found answer.
  Register (BothLanguages);
  EXPECT_EQ (Database->ListPackageLists (Database, EFI_HII_PACKAGE_STRINGS, nullptr, nullptr, Found),
             EFI_INVALID_PARAMETER);
  EXPECT_EQ (Database->ListPackageLists (Database, EFI_HII_PACKAGE_STRINGS, nullptr, &Size, nullptr),
             EFI_INVALID_PARAMETER);
  // The GUID and the type must agree in both directions: a GUID is refused for a type other than
  // GUID packages, and the GUID type is refused without one.
  EXPECT_EQ (Database->ListPackageLists (Database, EFI_HII_PACKAGE_STRINGS, &kGuidPackageGuid, &Size, Found),
             EFI_INVALID_PARAMETER);
  EXPECT_EQ (Database->ListPackageLists (Database, EFI_HII_PACKAGE_TYPE_GUID, nullptr, &Size, Found),
             EFI_INVALID_PARAMETER);
}

TEST_F (HiiDatabaseTest, DriverHandleOfAList) {
  // An arbitrary value that points at nothing. The database has to treat driver handles as opaque
  // and must not read through them.
  EFI_HANDLE      Driver      = reinterpret_cast<EFI_HANDLE>(0x5000);
  EFI_HII_HANDLE  WithDriver  = Register (BothLanguages, Driver);
  EFI_HII_HANDLE  NoDriver    = Register (BothLanguages);
  EFI_HANDLE      Found       = nullptr;

  EXPECT_EQ (Database->GetPackageListHandle (Database, WithDriver, &Found), EFI_SUCCESS);
  EXPECT_EQ (Found, Driver);
  // Found still holds Driver from the call before, so the null below shows that the member wrote
  // it for a list without a driver.
  EXPECT_EQ (Database->GetPackageListHandle (Database, NoDriver, &Found), EFI_SUCCESS);
  EXPECT_EQ (Found, nullptr);
  EXPECT_EQ (Database->GetPackageListHandle (Database, StaleHandle (), &Found), EFI_NOT_FOUND);
  // A null handle is a bad argument, while a handle that is merely unknown is not found.
  EXPECT_EQ (Database->GetPackageListHandle (Database, nullptr, &Found), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Database->GetPackageListHandle (Database, WithDriver, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F (HiiDatabaseTest, NoKeyboardLayoutIsEverFound) {
  UINT16    Length = 0;
  EFI_GUID  Guids[1];

  // A length of zero needs no buffer, so this call gets as far as the search. With a nonzero
  // length the same null buffer is refused.
  EXPECT_EQ (Database->FindKeyboardLayouts (Database, &Length, nullptr), EFI_NOT_FOUND);
  Length = sizeof (Guids);
  EXPECT_EQ (Database->FindKeyboardLayouts (Database, &Length, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Database->FindKeyboardLayouts (Database, nullptr, Guids), EFI_INVALID_PARAMETER);
  Length = 0;
  EXPECT_EQ (Database->GetKeyboardLayout (Database, nullptr, &Length, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ (Database->SetKeyboardLayout (Database, &kGuidPackageGuid), EFI_NOT_FOUND);
  EXPECT_EQ (Database->SetKeyboardLayout (Database, nullptr), EFI_INVALID_PARAMETER);
}

//
// Notifications.  The notified function is image code: an EFIAPI function
// with no context, so what it sees goes to a log of the test's.
//
struct Notification {
  // Holds values copied out of the call, without pointers to the package or its GUID, because
  // those need not outlive the notification. Of the GUID only its presence is kept.
  UINT8                           PackageType;
  bool                            HasGuid;
  UINT32                          PackageLength;
  EFI_HII_HANDLE                  Handle;
  EFI_HII_DATABASE_NOTIFY_TYPE    NotifyType;

  // Lets the tests compare a whole log with the expected one, so order and number are checked
  // along with the contents.
  bool operator== (const Notification &) const = default;
};

// Shared by the notify tests at file scope, since the function receives no pointer of the test's;
// the fixture empties it before each test.
std::vector<Notification>  mNotifications;

EFI_STATUS EFIAPI
RecordNotification (
  UINT8                         PackageType,
  CONST EFI_GUID                *PackageGuid,
  CONST EFI_HII_PACKAGE_HEADER  *Package,
  EFI_HII_HANDLE                Handle,
  EFI_HII_DATABASE_NOTIFY_TYPE  NotifyType
  )
{
  mNotifications.push_back ({ PackageType, PackageGuid != nullptr, Package->Length, Handle, NotifyType });
  return EFI_SUCCESS;
}

class HiiNotifyTest : public HiiDatabaseTest {
protected:
  void
  SetUp () override
  {
    // The log outlives the fixture, so entries of an earlier test in the same process would
    // otherwise be counted in this one.
    mNotifications.clear ();
  }

  // Registers RecordNotification for one package type and a mask of events, and returns the handle
  // needed to unregister it. It uses EXPECT because a fatal gtest assertion cannot be used in a
  // function that returns a value; after a failure the handle may be null.
  EFI_HANDLE
  Listen (
    UINT8                         PackageType,
    CONST EFI_GUID                *PackageGuid,
    EFI_HII_DATABASE_NOTIFY_TYPE  NotifyType
    )
  {
    EFI_HANDLE  NotifyHandle = nullptr;

    EXPECT_EQ (Database->RegisterPackageNotify (Database, PackageType, PackageGuid, RecordNotification, NotifyType,
                                                &NotifyHandle),
               EFI_SUCCESS);
    return NotifyHandle;
  }
};

// The length a notification must see in the package header. It is four less than the blob's array,
// so these constants must follow the blobs and not be written out as numbers.
constexpr UINT32  kEnglishLength = sizeof (kEnglishBlob.Bytes) - 4;
constexpr UINT32  kFrenchLength  = sizeof (kFrenchBlob.Bytes) - 4;

TEST_F (HiiNotifyTest, StringPackagesAddedAndRemoved) {
  // The events are bits and can be joined in one registration. Export is left out of this mask.
  constexpr auto  kAll = EFI_HII_DATABASE_NOTIFY_NEW_PACK | EFI_HII_DATABASE_NOTIFY_REMOVE_PACK |
                         EFI_HII_DATABASE_NOTIFY_ADD_PACK;
  EFI_HANDLE  NotifyHandle = Listen (EFI_HII_PACKAGE_STRINGS, nullptr, kAll);

  // The GUID package is there to be ignored: the listener asks for string packages only, so it
  // must appear nowhere in the log.
  Bytes           English = MakeList (kListGuid, { PackageOf (kEnglishBlob), MakeGuidPackage (kGuidPackageGuid) });
  Bytes           French  = MakeList (kListGuid, { PackageOf (kFrenchBlob) });
  EFI_HII_HANDLE  Handle  = Register (English);

  ASSERT_EQ (Database->UpdatePackageList (Database, Handle, AsList (French)), EFI_SUCCESS);
  ASSERT_EQ (Database->RemovePackageList (Database, Handle), EFI_SUCCESS);
  ASSERT_EQ (Database->UnregisterPackageNotify (Database, NotifyHandle), EFI_SUCCESS);
  // Comes after the listener is gone, so the two string packages of this list must add nothing to
  // the log.
  Register (BothLanguages);

  // A package that arrives with a new list is reported as new, one that arrives by an update as
  // added. The update reports the replaced English package before the French one that takes its
  // place.
  const std::vector<Notification>  Expected = {
    { EFI_HII_PACKAGE_STRINGS, false, kEnglishLength, Handle, EFI_HII_DATABASE_NOTIFY_NEW_PACK },
    { EFI_HII_PACKAGE_STRINGS, false, kEnglishLength, Handle, EFI_HII_DATABASE_NOTIFY_REMOVE_PACK },
    { EFI_HII_PACKAGE_STRINGS, false, kFrenchLength,  Handle, EFI_HII_DATABASE_NOTIFY_ADD_PACK },
    { EFI_HII_PACKAGE_STRINGS, false, kFrenchLength,  Handle, EFI_HII_DATABASE_NOTIFY_REMOVE_PACK },
  };
  EXPECT_EQ (mNotifications, Expected);
  EXPECT_EQ (Database->UnregisterPackageNotify (Database, NotifyHandle), EFI_NOT_FOUND);
}

TEST_F (HiiNotifyTest, OnlyTheRegisteredKindAndEvent) {
  Listen (EFI_HII_PACKAGE_TYPE_GUID, &kGuidPackageGuid, EFI_HII_DATABASE_NOTIFY_REMOVE_PACK);
  // Same type and event as the listener before it but another GUID, so it must stay silent when
  // the GUID package is removed. If the GUID were not compared, the log would hold the removal
  // twice.
  Listen (EFI_HII_PACKAGE_TYPE_GUID, &kOtherListGuid, EFI_HII_DATABASE_NOTIFY_REMOVE_PACK);
  Listen (EFI_HII_PACKAGE_STRINGS, nullptr, EFI_HII_DATABASE_NOTIFY_EXPORT_PACK);

  Bytes           List   = MakeList (kListGuid, { MakeGuidPackage (kGuidPackageGuid), PackageOf (kEnglishBlob) });
  EFI_HII_HANDLE  Handle = Register (List);

  Export (Handle);
  ASSERT_EQ (Database->RemovePackageList (Database, Handle), EFI_SUCCESS);

  // The size probe of the export notifies nobody; the export itself does.
  const UINT32                     GuidLength = static_cast<UINT32>(MakeGuidPackage (kGuidPackageGuid).size ());
  // Two entries for two packages: the export is reported for the strings only and the removal for
  // the GUID package only, since no listener asked for the other combinations.
  const std::vector<Notification>  Expected   = {
    { EFI_HII_PACKAGE_STRINGS,   false, kEnglishLength, Handle, EFI_HII_DATABASE_NOTIFY_EXPORT_PACK },
    { EFI_HII_PACKAGE_TYPE_GUID, true,  GuidLength,     Handle, EFI_HII_DATABASE_NOTIFY_REMOVE_PACK },
  };
  EXPECT_EQ (mNotifications, Expected);
}

// The last two calls apply the same rule as listing does: a GUID goes with the GUID package type
// and with no other.
TEST_F (HiiNotifyTest, RegistrationChecksItsArguments) {
  EFI_HANDLE  NotifyHandle;

  EXPECT_EQ (Database->RegisterPackageNotify (Database, EFI_HII_PACKAGE_STRINGS, nullptr, RecordNotification,
                                              EFI_HII_DATABASE_NOTIFY_NEW_PACK, nullptr),
             EFI_INVALID_PARAMETER);
  EXPECT_EQ (Database->RegisterPackageNotify (Database, EFI_HII_PACKAGE_STRINGS, nullptr, nullptr,
                                              EFI_HII_DATABASE_NOTIFY_NEW_PACK, &NotifyHandle),
             EFI_INVALID_PARAMETER);
  EXPECT_EQ (Database->RegisterPackageNotify (Database, EFI_HII_PACKAGE_STRINGS, &kGuidPackageGuid, RecordNotification,
                                              EFI_HII_DATABASE_NOTIFY_NEW_PACK, &NotifyHandle),
             EFI_INVALID_PARAMETER);
  EXPECT_EQ (Database->RegisterPackageNotify (Database, EFI_HII_PACKAGE_TYPE_GUID, nullptr, RecordNotification,
                                              EFI_HII_DATABASE_NOTIFY_NEW_PACK, &NotifyHandle),
             EFI_INVALID_PARAMETER);
}

//
// A notification that removes the list it is told about, as an image might
// on seeing its strings replaced: the database must not touch the removed
// list afterwards.
//
Kov::Host::HiiDatabase  *mRemovingDatabase;

// Logs the package and then removes its list from inside the notification. The removal notifies
// this same function again, so the database is entered a second time while the outer call is still
// at work.
EFI_STATUS EFIAPI
RemoveNotifiedList (
  UINT8                         PackageType,
  CONST EFI_GUID                *PackageGuid,
  CONST EFI_HII_PACKAGE_HEADER  *Package,
  EFI_HII_HANDLE                Handle,
  EFI_HII_DATABASE_NOTIFY_TYPE  NotifyType
  )
{
  EFI_HII_DATABASE_PROTOCOL  *Database = mRemovingDatabase->DatabaseProtocol ();

  // The package is still readable while the notification runs.
  mNotifications.push_back ({ PackageType, PackageGuid != nullptr, Package->Length, Handle, NotifyType });
  // The nested removal leads to one more notification, whose own attempt to remove the list must
  // cause no further one. For that, the list has to be out of reach by handle before a removal
  // notifies; otherwise the calls would recurse without end.
  return Database->RemovePackageList (Database, Handle);
}

TEST_F (HiiNotifyTest, NotificationMayRemoveTheList) {
  EFI_HANDLE  NotifyHandle;

  // Must be set before any notification can arrive, because the function reads the database
  // through this pointer.
  mRemovingDatabase = &Hii;
  ASSERT_EQ (Database->RegisterPackageNotify (Database, EFI_HII_PACKAGE_STRINGS, nullptr, RemoveNotifiedList,
                                              EFI_HII_DATABASE_NOTIFY_REMOVE_PACK, &NotifyHandle),
             EFI_SUCCESS);

  EFI_HII_HANDLE  Handle = Register (MakeList (kListGuid, { PackageOf (kEnglishBlob) }));
  // The update begins by reporting the removal of the English package, and the listener then
  // deletes the whole list. When control returns, the update has to look for the list again, find
  // it gone and give up without adding the new packages.
  EXPECT_EQ (Database->UpdatePackageList (Database, Handle, AsList (BothLanguages)), EFI_NOT_FOUND);
  EXPECT_EQ (Hii.PackageListCount (), 0u);
  EXPECT_EQ (mNotifications.size (), 2u) << "the update's removal, then the nested removal's";
}

} // namespace
