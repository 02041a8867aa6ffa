/** @file
  A fake firmware whose protocol services are the test platform's handle
  database, for the handle-numbering and relation tests.
**/

#ifndef HANDLE_PARSING_HANDLE_DATABASE_FIXTURE_H_
#define HANDLE_PARSING_HANDLE_DATABASE_FIXTURE_H_

#include <Library/HandleParsingLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "../HandleParsingInternal.h"

#include <FakeMachine.h>
#include <FakeUefi.h>
#include <HostHandleDatabase.h>

#include <gtest/gtest.h>

#include <vector>

namespace HandleParsingTest {

inline constexpr EFI_GUID  kTestProtocolGuid = HandleParsing::GuidOfText ("5E1A7B3C-2D4F-4A6B-8C9D-0E1F2A3B4C5D");
inline constexpr EFI_GUID  kOtherProtocolGuid = HandleParsing::GuidOfText ("5E1A7B3C-2D4F-4A6B-8C9D-0E1F2A3B4C5E");

class HandleDatabaseTest : public ::testing::Test {
protected:
  HandleDatabaseTest ()
  {
    Kov::Host::HandleDatabase::FillBootServices (&Fake.BootServices);
  }

  ~HandleDatabaseTest () override
  {
    HandleParsing::HandleParsingLibReset ();
  }

  /// Installs Guid on Handle (a new handle when Handle is null).
  EFI_HANDLE
  Install (
    const EFI_GUID  &Guid,
    EFI_HANDLE      Handle = nullptr
    )
  {
    EXPECT_EQ (Handles.InstallProtocolInterface (&Handle, &Guid, EFI_NATIVE_INTERFACE, &mInterface), EFI_SUCCESS);
    return Handle;
  }

  /// The handles of a null-terminated pool array, which is freed.
  static std::vector<EFI_HANDLE>
  TakeList (
    EFI_HANDLE  *List
    )
  {
    std::vector<EFI_HANDLE>  Result;

    if (List != nullptr) {
      for (UINTN Index = 0; List[Index] != nullptr; Index++) {
        Result.push_back (List[Index]);
      }

      PoolFree (List);
    }

    return Result;
  }

  Kov::Test::FakeUefi        Fake;
  Kov::Host::HandleDatabase  Handles{ Kov::Host::HandleDatabaseHooks{ &Fake.BootServices, {}, {}, {}, {} } };
  UINT8                      mInterface = 0;
};

} // namespace HandleParsingTest

#endif // HANDLE_PARSING_HANDLE_DATABASE_FIXTURE_H_
