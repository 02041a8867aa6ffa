/** @file
  Unit tests of the fake UEFI firmware that the library tests stand on.
**/

#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

#include <FakeMachine.h>
#include <FakeUefi.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Kov::Test::FakeUefi;

// Checks the fake firmware mostly as library code would reach it, through the global gST, gBS, gRT
// and gImageHandle pointers. Each test builds its own FakeUefi, which must stay alive while those
// pointers are used. Calls on the fake object itself prepare state or look at results that the
// service tables do not expose, such as live allocations and console text. Within a test the steps
// build on each other, so their order matters.
constexpr EFI_GUID  kGuidA = {
  0x11111111, 0x2222, 0x3333, { 0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55 }
};

constexpr EFI_GUID  kGuidB = {
  0x66666666, 0x7777, 0x8888, { 0x99, 0x99, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA }
};

constexpr UINT32  kBsRt = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

std::string
ReadAll (
  const CHAR16    *Name,
  const EFI_GUID  &Guid
  )
{
  char   Buffer[64];
  UINTN  Size = sizeof (Buffer);

  if (gRT->GetVariable (Name, &Guid, nullptr, &Size, Buffer) != EFI_SUCCESS) {
    return "<none>";
  }

  return std::string (Buffer, Size);
}

TEST (FakeUefiTest, InstallsItselfAndRestores) {
  EFI_SYSTEM_TABLE  *Before = gST;
  {
    // The nested scopes destroy Inner before Outer, so each destructor hands the globals back to
    // the fake installed before it.
    FakeUefi  Outer;
    {
      FakeUefi  Inner;
      EXPECT_EQ (gST, &Inner.SystemTable);
      EXPECT_EQ (&FakeUefi::Current (), &Inner);
    }

    EXPECT_EQ (gST, &Outer.SystemTable);
    EXPECT_EQ (gBS, &Outer.BootServices);
    EXPECT_EQ (gRT, &Outer.RuntimeServices);
    EXPECT_EQ (gImageHandle, Outer.ImageHandle);
    EXPECT_EQ (&FakeUefi::Current (), &Outer);
    EXPECT_EQ (gBS->LocateDevicePath (&kGuidA, nullptr, nullptr), EFI_UNSUPPORTED) << "services without a default";
  }

  EXPECT_EQ (gST, Before);
}

TEST (FakeUefiTest, VariablesFollowTheSizeProbe) {
  FakeUefi  Fake;
  UINTN     Size = 0;
  UINT32    Attributes;

  // Size 3 leaves out the literal's terminator, so exactly three bytes are stored.
  ASSERT_EQ (gRT->SetVariable (u"V", &kGuidA, kBsRt, 3, "abc"), EFI_SUCCESS);
  EXPECT_EQ (gRT->GetVariable (u"V", &kGuidA, &Attributes, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Size, 3u);
  EXPECT_EQ (Attributes, kBsRt);
  // The name exists only under kGuidA; the GUID is part of a variable's identity.
  EXPECT_EQ (gRT->GetVariable (u"V", &kGuidB, nullptr, &Size, nullptr), EFI_NOT_FOUND);

  // Appending 2 bytes to the stored 3 gives "abcde". The append flag is not kept with the
  // variable, since the plain kBsRt write that follows still matches its attributes.
  EXPECT_EQ (gRT->SetVariable (u"V", &kGuidA, kBsRt | EFI_VARIABLE_APPEND_WRITE, 2, "de"), EFI_SUCCESS);
  EXPECT_EQ (ReadAll (u"V", kGuidA), "abcde");
  EXPECT_EQ (gRT->SetVariable (u"V", &kGuidA, kBsRt, 1, "z"), EFI_SUCCESS);
  EXPECT_EQ (ReadAll (u"V", kGuidA), "z");
  EXPECT_EQ (gRT->SetVariable (u"V", &kGuidA, EFI_VARIABLE_NON_VOLATILE | kBsRt, 1, "y"), EFI_INVALID_PARAMETER)
    << "other attributes than the stored ones";
  EXPECT_EQ (gRT->SetVariable (u"V", &kGuidA, EFI_VARIABLE_RUNTIME_ACCESS, 1, "y"), EFI_INVALID_PARAMETER);

  // A write of size zero without the append flag deletes the variable, so repeating it finds
  // nothing to delete.
  EXPECT_EQ (gRT->SetVariable (u"V", &kGuidA, kBsRt, 0, nullptr), EFI_SUCCESS);
  EXPECT_EQ (Fake.FindVariable (u"V", kGuidA), nullptr);
  EXPECT_EQ (gRT->SetVariable (u"V", &kGuidA, kBsRt, 0, nullptr), EFI_NOT_FOUND);
}

TEST (FakeUefiTest, VariableNamesEnumerate) {
  FakeUefi  Fake;

  Fake.PutVariable (u"First", kGuidA, "1", 1);
  Fake.PutVariable (u"Second", kGuidB, "2", 1);

  std::vector<std::u16string>  Names;
  // The empty name starts the enumeration. After that, Name and Guid carry the position from one
  // call to the next and must not be changed between calls.
  CHAR16                       Name[16] = { 0 };
  EFI_GUID                     Guid     = {};
  for (;;) {
    // The call overwrites Size with the size of the name it returned, so the full capacity is set
    // again each round.
    UINTN       Size   = sizeof (Name);
    EFI_STATUS  Status = gRT->GetNextVariableName (&Size, Name, &Guid);
    if (Status == EFI_NOT_FOUND) {
      break;
    }

    ASSERT_EQ (Status, EFI_SUCCESS);
    Names.push_back (Name);
  }

  EXPECT_EQ (Names, (std::vector<std::u16string>{ u"First", u"Second" }));

  // Four bytes hold only two CHAR16 units, while "First" needs six with its terminator, 12 bytes
  // in all.
  UINTN  Small = 4;
  Name[0] = 0;
  EXPECT_EQ (gRT->GetNextVariableName (&Small, Name, &Guid), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Small, sizeof (u"First"));
}

TEST (FakeUefiTest, ProtocolRegistry) {
  FakeUefi    Fake;
  int         InterfaceA = 1;
  int         InterfaceB = 2;
  EFI_HANDLE  First      = Fake.CreateHandle ();
  EFI_HANDLE  Second     = nullptr;
  VOID        *Found;

  Fake.InstallProtocol (First, kGuidA, &InterfaceA);
  ASSERT_EQ (gBS->InstallProtocolInterface (&Second, &kGuidA, EFI_NATIVE_INTERFACE, &InterfaceB), EFI_SUCCESS);
  ASSERT_NE (Second, nullptr) << "a null handle asks for a new one";
  // A handle holds at most one interface per GUID, so the repeated installation is refused.
  EXPECT_EQ (gBS->InstallProtocolInterface (&Second, &kGuidA, EFI_NATIVE_INTERFACE, &InterfaceB), EFI_INVALID_PARAMETER);

  EXPECT_EQ (gBS->HandleProtocol (Second, &kGuidA, &Found), EFI_SUCCESS);
  EXPECT_EQ (Found, &InterfaceB);
  EXPECT_EQ (gBS->HandleProtocol (Second, &kGuidB, &Found), EFI_UNSUPPORTED);
  EXPECT_EQ (gBS->LocateProtocol (&kGuidA, nullptr, &Found), EFI_SUCCESS);
  EXPECT_EQ (Found, &InterfaceA) << "the first installed";
  EXPECT_EQ (gBS->LocateProtocol (&kGuidB, nullptr, &Found), EFI_NOT_FOUND);

  UINTN       Count;
  EFI_HANDLE  *Handles;
  ASSERT_EQ (gBS->LocateHandleBuffer (ByProtocol, &kGuidA, nullptr, &Count, &Handles), EFI_SUCCESS);
  EXPECT_EQ (std::vector<EFI_HANDLE>(Handles, Handles + Count), (std::vector<EFI_HANDLE>{ First, Second }));
  EXPECT_TRUE (Fake.IsLiveAllocation (Handles));
  // The handle array is pool memory owned by the caller; left allocated, it would fail the leak
  // check in the fake's destructor.
  EXPECT_EQ (gBS->FreePool (Handles), EFI_SUCCESS);
  EXPECT_EQ (gBS->LocateHandleBuffer (ByProtocol, &kGuidB, nullptr, &Count, &Handles), EFI_NOT_FOUND);

  // Handle and GUID match here, but the interface pointer must match too. The failed call leaves
  // the entry in place for the next line to remove.
  EXPECT_EQ (gBS->UninstallProtocolInterface (First, &kGuidA, &InterfaceB), EFI_NOT_FOUND) << "other interface";
  EXPECT_EQ (gBS->UninstallProtocolInterface (First, &kGuidA, &InterfaceA), EFI_SUCCESS);
  EXPECT_EQ (gBS->HandleProtocol (First, &kGuidA, &Found), EFI_UNSUPPORTED);
}

TEST (FakeUefiTest, PoolFailuresAndUnknownPointers) {
  FakeUefi  Fake;
  VOID      *First;
  VOID      *Second;
  int       NotPool;

  // A budget of one lets the first allocation through and fails the second.
  Fake.FailAllocationsAfter (1);
  ASSERT_EQ (gBS->AllocatePool (EfiBootServicesData, 8, &First), EFI_SUCCESS);
  EXPECT_EQ (gBS->AllocatePool (EfiBootServicesData, 8, &Second), EFI_OUT_OF_RESOURCES);
  // Second was never initialised, so the null must have been written by the failing call.
  EXPECT_EQ (Second, nullptr);
  EXPECT_EQ (Fake.LiveAllocations (), 1u);

  EXPECT_EQ (gBS->FreePool (&NotPool), EFI_INVALID_PARAMETER);
  EXPECT_EQ (gBS->FreePool (First), EFI_SUCCESS);
  EXPECT_EQ (gBS->FreePool (First), EFI_INVALID_PARAMETER) << "freed twice";
}

TEST (FakeUefiTest, ConfigurationTableAndConsole) {
  FakeUefi  Fake;
  int       Table  = 1;
  int       Newer  = 2;

  EXPECT_EQ (gBS->InstallConfigurationTable (&kGuidA, &Table), EFI_SUCCESS);
  // The same GUID again replaces the table pointer, so the count stays at one; a null table then
  // removes the entry.
  EXPECT_EQ (gBS->InstallConfigurationTable (&kGuidA, &Newer), EFI_SUCCESS);
  ASSERT_EQ (gST->NumberOfTableEntries, 1u);
  EXPECT_EQ (gST->ConfigurationTable[0].VendorTable, &Newer);
  EXPECT_EQ (gBS->InstallConfigurationTable (&kGuidA, nullptr), EFI_SUCCESS);
  EXPECT_EQ (gST->NumberOfTableEntries, 0u);
  EXPECT_EQ (gBS->InstallConfigurationTable (&kGuidA, nullptr), EFI_NOT_FOUND);

  EXPECT_EQ (gST->ConOut->OutputString (gST->ConOut, u"ab"), EFI_SUCCESS);
  // A failing console appends nothing, so the output still ends at "ab".
  Fake.OutputStringStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ (gST->ConOut->OutputString (gST->ConOut, u"cd"), EFI_DEVICE_ERROR);
  EXPECT_EQ (Fake.ConsoleOutput, u"ab");
}

} // namespace
