/** @file
  Protocol names: lookups in both directions over the library's own string
  package (served by the test platform's HII database), registration at
  run time and its failures, and the list of every known GUID.
**/

#include <Library/BaseLib.h>
#include "StringPackageFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr EFI_GUID  kDevicePathGuid   = HandleParsing::GuidOfText ("09576E91-6D3F-11D2-8E39-00A0C969723B");
constexpr EFI_GUID  kBlockIoGuid      = HandleParsing::GuidOfText ("964E5B21-6459-11D2-8E39-00A0C969723B");
// The first of two rows called "Pcd"; the GUID of the second appears in the first test below.
constexpr EFI_GUID  kFirstPcdGuid     = HandleParsing::GuidOfText ("11B34006-D85B-4D0A-A290-D5A571310EF7");
constexpr EFI_GUID  kNewGuid          = HandleParsing::GuidOfText ("0D1E5C3A-7B21-4F0E-9A44-5E6F70819203");
// Differs from kNewGuid in its last digit only, so a comparison that stopped short of the full 16
// bytes would mix them up.
constexpr EFI_GUID  kOtherNewGuid     = HandleParsing::GuidOfText ("0D1E5C3A-7B21-4F0E-9A44-5E6F70819204");
constexpr EFI_GUID  kUnknownGuid      = HandleParsing::GuidOfText ("A0B1C2D3-E4F5-0617-2839-4A5B6C7D8E9F");

// Rows built into the table, before any registration. It has to be changed together with the
// table, as several tests count from it.
constexpr UINTN  kFixedGuidCount = 272;

// A byte comparison is enough, because the fields of EFI_GUID fill its 16 bytes without padding.
bool
SameGuid (
  const EFI_GUID  &Left,
  const EFI_GUID  &Right
  )
{
  return std::memcmp (&Left, &Right, sizeof (EFI_GUID)) == 0;
}

using GuidNamesTest = HandleParsingTest::StringPackageTest;

// Covers ordinary rows and the two kinds of duplicate: a GUID with two names shows the earlier
// one, and a name with two GUIDs is found from its second GUID too.
TEST_F (GuidNamesTest, GuidToNameStringNamesKnownRowsAndNotUnknownOnes) {
  struct {
    const char      *Text;
    const char16_t  *Name;
  } const  Cases[] = {
    { "5B1B31A1-9562-11D2-8E3F-00A0C969723B", u"LoadedImage"                   },
    { "964E5B21-6459-11D2-8E39-00A0C969723B", u"BlockIO"                       },
    { "58C518B1-76F3-11D4-BCEA-0080C73C8881", u"WinNTThunk"                    },
    { "0C95A93D-A006-11D4-BCFA-0080C73C8881", u"WinNTSerialPort"               },
    // Two rows share these GUIDs; the earlier name is shown.
    { "47C7B221-C42A-11D2-8E57-00A0C969723B", u"ShellEnvironment2"             },
    { "8F644FA9-E850-4DB1-9CE2-0B44698E8DA4", u"FirmwareVolumeBlock"           },
    { "C68ED8E2-9DC6-4CBD-9D94-DB65ACC5C332", u"SmmCommunication"              },
    { "24E70042-D5C5-4260-8C39-0AD3AA32E93D", u"SmmEndOfDxe"                   },
    // The second row of a name that stands twice.
    { "13A3F0F6-264A-3EF0-F2E0-DEC512342F34", u"Pcd"                           },
    { "E5DD1403-D622-C24E-8488-C71B17F5E802", u"AdapterInfo"                   },
    { "3C7200E9-005F-4EA4-87DE-A3DFAC8A27C3", u"ShellDynamicCommand"           },
    { "FD0F4478-0EFD-461D-BA2D-E58C45FD5F5E", u"GetPcdInfoProtocol"            },
  };

  for (const auto &Case : Cases) {
    EFI_GUID  Guid;
    // A GUID in text form has 36 characters; the range constructor widens them one by one to the
    // 16-bit string that StrToGuid reads.
    ASSERT_EQ (StrToGuid (std::u16string (Case.Text, Case.Text + 36).c_str (), &Guid), RETURN_SUCCESS) << Case.Text;
    EXPECT_EQ (NameOf (Guid), Case.Name) << Case.Text;
  }

  // "(null)" is what NameOf gives for a GUID without a name, and the other tests use it in the
  // same sense.
  EXPECT_EQ (NameOf (kUnknownGuid), u"(null)");
}

TEST_F (GuidNamesTest, EveryRowHasItsName) {
  UINTN                  Count = KnownGuidCount ();
  std::vector<EFI_GUID>  Guids (Count);

  // Count goes in as the room in Guids, which is exactly the number of known GUIDs, so the call
  // must succeed.
  ASSERT_EQ (ListAllKnownGuids (Guids.data (), &Count), EFI_SUCCESS);
  for (const EFI_GUID &Guid : Guids) {
    EXPECT_NE (NameOf (Guid), u"(null)");
  }
}

// For a name that stands twice the lookup stops at the first row, so "Pcd" gives kFirstPcdGuid.
TEST_F (GuidNamesTest, NameToGuidIgnoresCaseAndFindsTheFirstRow) {
  struct {
    const char16_t  *Name;
    const EFI_GUID  *Guid;    // null: not found
  } const  Cases[] = {
    { u"blockio",          &kBlockIoGuid    },
    { u"BLOCKIO",          &kBlockIoGuid    },
    { u"DevicePath",       &kDevicePathGuid },
    { u"Pcd",              &kFirstPcdGuid   },
    { u"NoSuchProtocol",   nullptr          },
    { u"",                 nullptr          },
  };

  for (const auto &Case : Cases) {
    // Starts as a non-null pointer, so that the check below proves a failed lookup sets it to null
    // and does not merely leave it alone.
    CONST EFI_GUID  *Guid  = &kUnknownGuid;
    EFI_STATUS      Status = NameToGuid (reinterpret_cast<CONST CHAR16 *>(Case.Name), nullptr, &Guid);

    if (Case.Guid == nullptr) {
      EXPECT_EQ (Status, EFI_NOT_FOUND);
      EXPECT_EQ (Guid, nullptr);
      continue;
    }

    ASSERT_EQ (Status, EFI_SUCCESS);
    EXPECT_TRUE (SameGuid (*Guid, *Case.Guid));
    // The table's own GUID, not a copy.
    EXPECT_EQ (Guid, GuidNameRowOf (Case.Guid)->Guid);
  }
}

TEST_F (GuidNamesTest, RegisterGuidNameAddsANameOnce) {
  UINTN  Before = KnownGuidCount ();

  EXPECT_EQ (Before, kFixedGuidCount);
  EXPECT_EQ (RegisterGuidName (nullptr, u"Name"), EFI_INVALID_PARAMETER);
  EXPECT_EQ (RegisterGuidName (&kNewGuid, nullptr), EFI_INVALID_PARAMETER);
  // A GUID of the fixed table cannot be given another name; the next line checks that the refused
  // call changed nothing.
  EXPECT_EQ (RegisterGuidName (&kDevicePathGuid, u"MyPath"), EFI_ACCESS_DENIED);
  EXPECT_EQ (NameOf (kDevicePathGuid), u"DevicePath");

  EXPECT_EQ (RegisterGuidName (&kNewGuid, u"MyProtocol"), EFI_SUCCESS);
  // A registered GUID is just as closed to a second name as a fixed one.
  EXPECT_EQ (RegisterGuidName (&kNewGuid, u"OtherName"), EFI_ACCESS_DENIED);
  EXPECT_EQ (NameOf (kNewGuid), u"MyProtocol");
  // One more in total: the four refused calls around the successful one added no row.
  EXPECT_EQ (KnownGuidCount (), Before + 1);

  CONST EFI_GUID  *Guid = nullptr;
  ASSERT_EQ (NameToGuid (u"myprotocol", nullptr, &Guid), EFI_SUCCESS);
  EXPECT_TRUE (SameGuid (*Guid, kNewGuid));
  // The registered row keeps its own copy of the GUID.
  EXPECT_NE (Guid, &kNewGuid);
}

TEST_F (GuidNamesTest, FailedRegistrationKeepsEarlierNames) {
  ASSERT_EQ (RegisterGuidName (&kNewGuid, u"First"), EFI_SUCCESS);
  UINTN  Before = KnownGuidCount ();

  // Fail each allocation of the second registration in turn, until none
  // is left to fail.
  EFI_STATUS  Status = EFI_OUT_OF_RESOURCES;
  size_t      Successes;
  // The limit of 16 ends the loop if registration keeps failing; Status is then still
  // EFI_OUT_OF_RESOURCES and the assertion after the loop reports it.
  for (Successes = 0; Successes < 16 && Status == EFI_OUT_OF_RESOURCES; Successes++) {
    Fake.FailAllocationsAfter (Successes);
    Status = RegisterGuidName (&kOtherNewGuid, u"Second");
    // Allocation is allowed again before the checks, so that they see the state left by the
    // failure and do not fail themselves for lack of memory.
    Fake.AllowAllAllocations ();
    // Leaving by break skips the increment, so Successes stays at the allowance that was enough:
    // if 0, 1 and 2 fail and 3 works, it is 3.
    if (Status != EFI_OUT_OF_RESOURCES) {
      break;
    }

    // After each failure the earlier name must survive, the new one must be absent and the count
    // unchanged, so no half-made row is left.
    EXPECT_EQ (NameOf (kNewGuid), u"First") << Successes;
    EXPECT_EQ (NameOf (kOtherNewGuid), u"(null)") << Successes;
    EXPECT_EQ (KnownGuidCount (), Before) << Successes;
  }

  EXPECT_GT (Successes, 1U);   // the languages and both copies were reached
  ASSERT_EQ (Status, EFI_SUCCESS);
  EXPECT_EQ (NameOf (kOtherNewGuid), u"Second");
  EXPECT_EQ (NameOf (kNewGuid), u"First");
  EXPECT_EQ (KnownGuidCount (), Before + 1);
}

TEST_F (GuidNamesTest, ListAllKnownGuidsGivesFixedRowsThenRegisteredOnes) {
  ASSERT_EQ (RegisterGuidName (&kNewGuid, u"MyProtocol"), EFI_SUCCESS);

  UINTN  Count = 0;
  // A null buffer with a count of 0 is the way to ask for the size; the call fails but sets Count,
  // here to 272 + 1 = 273.
  ASSERT_EQ (ListAllKnownGuids (nullptr, &Count), EFI_BUFFER_TOO_SMALL);
  ASSERT_EQ (Count, kFixedGuidCount + 1);

  // One entry too few, 272, must fail in the same way and report 273, not fill what fits.
  UINTN                  Short = Count - 1;
  std::vector<EFI_GUID>  Guids (Count + 1);
  EXPECT_EQ (ListAllKnownGuids (Guids.data (), &Short), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Short, Count);

  UINTN  Room = Count + 1;
  ASSERT_EQ (ListAllKnownGuids (Guids.data (), &Room), EFI_SUCCESS);
  EXPECT_EQ (Room, Count + 1);      // the count is left as it was
  // Fixed rows come first, in table order: index 0 is the first, 271 the last, and 272 the
  // registered GUID.
  EXPECT_EQ (NameOf (Guids[0]), u"WinNTThunk");
  EXPECT_EQ (NameOf (Guids[3]), u"LoadedImage");
  EXPECT_EQ (NameOf (Guids[kFixedGuidCount - 1]), u"GetPcdInfoProtocol");
  EXPECT_TRUE (SameGuid (Guids[kFixedGuidCount], kNewGuid));
}

TEST_F (GuidNamesTest, DumpsAndLookupsCheckTheirArguments) {
  EFI_HANDLE  Handle = Fake.CreateHandle ();

  // A GUID without a dump routine is an ordinary case and gives null, while the null arguments
  // below are caller errors and assert.
  EXPECT_EQ (DumpProtocolOfHandle (Handle, &kUnknownGuid, TRUE), nullptr);
  // The expected text is the asserted expression with NULL expanded, so renaming the parameter in
  // the library means changing it here.
  EXPECT_ASSERTION (DumpProtocolOfHandle (nullptr, &kBlockIoGuid, TRUE), "TheHandle != ((void *) 0)");
  EXPECT_ASSERTION (DumpProtocolOfHandle (Handle, nullptr, TRUE), "Guid != ((void *) 0)");
  EXPECT_ASSERTION (GuidNameRowOf (nullptr), "Guid != ((void *) 0)");
}

TEST_F (GuidNamesTest, MissingStringDatabaseIsAnAssertion) {
  // Both protocol pointers are cleared, so the string package cannot be registered and the
  // library's handle for it stays null, which the assertion catches.
  gHiiDatabase = nullptr;
  gHiiString   = nullptr;
  EXPECT_ASSERTION (HandleParsingStringsInit (), "mHandleParsingHiiHandle != ((void *) 0)");
}

} // namespace
