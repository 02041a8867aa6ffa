/** @file
  The reset command against a firmware whose ResetSystem returns: the kind
  of reset and its data that reach the firmware, the refused combinations,
  the request for the setup interface, and the device error reported when
  the firmware did not reset.  Also the registration of the commands of the
  set that reset belongs with.
**/

#include <Guid/GlobalVariable.h>
#include <Library/ShellLevel2CommandsLib.h>

#include "CommandsTestFixture.h"

namespace Kov::Test {
namespace {

// Runs reset command lines against a fake ResetSystem that records its arguments and returns.
// Since the machine never goes down, a request that reaches the firmware ends in
// SHELL_DEVICE_ERROR, and the recorded call is what shows that it was right. The setup tests first
// store indication variables in the fake variable store, run the command, then read OsIndications
// back. An empty record list proves that a command line was stopped before the reset.
struct RESET_CALL {
  EFI_RESET_TYPE    Type;
  EFI_STATUS        Status;
  std::u16string    Data;
  UINTN             DataSize;
};

// Global because the fake ResetSystem is a lambda without captures, as a conversion to a plain
// function pointer requires; the fixture's constructor empties it for the next test.
std::vector<RESET_CALL>  mResets;

constexpr UINT32  kIndicationsAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS |
                                           EFI_VARIABLE_RUNTIME_ACCESS;

class ResetCommandTest : public ShellCommandTest {
protected:
  ResetCommandTest () : ShellCommandTest (ShellLevel2CommandsRegister, ShellLevel2CommandsUnregister)
  {
    mResets.clear ();
    Fake.RuntimeServices.ResetSystem =
      [] (EFI_RESET_TYPE Type, EFI_STATUS Status, UINTN DataSize, VOID *Data) EFIAPI -> VOID {
        std::u16string  Text;

        if (Data != nullptr) {
          // DataSize is in bytes, so it is halved to count characters; the terminator stays part
          // of the recorded text.
          Text.assign (static_cast<const char16_t *>(Data), DataSize / sizeof (char16_t));
        }

        mResets.push_back ({ Type, Status, Text, DataSize });
      };
  }

  void
  SetIndications (
    const CHAR16  *Name,
    UINT64        Value
    )
  {
    ASSERT_EQ (Fake.SetVariable (Name, &gEfiGlobalVariableGuid, kIndicationsAttributes, sizeof (Value), &Value),
               EFI_SUCCESS);
  }

  // Gives the value and attributes of OsIndications, or nullopt when it cannot be read, which is
  // how the tests see that nothing was written.
  std::optional<std::pair<UINT64, UINT32>>
  OsIndications ()
  {
    UINT64  Value      = 0;
    UINT32  Attributes = 0;
    // On input the size is the room in Value; GetVariable fails if the variable needs more.
    UINTN   Size       = sizeof (Value);

    if (EFI_ERROR (Fake.GetVariable (u"OsIndications", &gEfiGlobalVariableGuid, &Attributes, &Size, &Value))) {
      return std::nullopt;
    }

    return std::make_pair (Value, Attributes);
  }
};

TEST_F (ResetCommandTest, RegistersEveryCommandWithItsPage) {
  for (const char16_t *Name : { u"date", u"load", u"map", u"parse", u"reset", u"time", u"timezone" }) {
    ExpectRegistered (Name, true);
  }

  ExpectRegistered (u"set", false);
  EXPECT_TRUE (IsBuiltInAlias (u"mount"));
}

TEST_F (ResetCommandTest, EachKindReachesTheFirmwareWithItsText) {
  struct {
    const char16_t    *Line;
    EFI_RESET_TYPE    Type;
    // Built from a pointer and a count that takes in the terminator: cold with 5 characters stands
    // for 10 bytes. A reset without text expects no data, not a lone terminator.
    std::u16string    Data;
    // Of these kinds, shutdown is the one that prints: bye and its terminator are 4 characters,
    // hence 8 bytes.
    const char16_t    *Output;
  } const  Cases[] = {
    { u"reset",           EfiResetCold,     u"",               u""                          },
    { u"reset -c",        EfiResetCold,     u"",               u""                          },
    { u"reset -c cold",   EfiResetCold,     { u"cold", 5 },    u""                          },
    { u"reset -w",        EfiResetWarm,     u"",               u""                          },
    { u"reset -w warm",   EfiResetWarm,     { u"warm", 5 },    u""                          },
    { u"reset -s",        EfiResetShutdown, u"",               u"Reset with  (0 bytes)"     },
    { u"reset -s bye",    EfiResetShutdown, { u"bye", 4 },     u"Reset with bye (8 bytes)"  },
  };

  for (const auto &Case : Cases) {
    SCOPED_TRACE (std::string (Case.Line, Case.Line + std::char_traits<char16_t>::length (Case.Line)));
    mResets.clear ();
    Output.clear ();
    //
    // The firmware here returns from ResetSystem: that is no success.
    //
    EXPECT_EQ (Run (Case.Line), SHELL_DEVICE_ERROR);
    // Fatal on purpose, because the lines below index the first record.
    ASSERT_EQ (mResets.size (), 1u);
    EXPECT_EQ (mResets[0].Type, Case.Type);
    EXPECT_EQ (mResets[0].Status, EFI_SUCCESS);
    EXPECT_EQ (mResets[0].Data, Case.Data);
    EXPECT_EQ (mResets[0].DataSize, Case.Data.size () * sizeof (char16_t));
    EXPECT_EQ (Output, Case.Output);
  }
}

// A second kind is refused with or without a text of its own, and so is a bare word such as now.
TEST_F (ResetCommandTest, RefusesMoreThanOneKindAndPositionals) {
  for (const char16_t *Line : { u"reset -w -c x", u"reset -w -s", u"reset -s -c", u"reset now" }) {
    Output.clear ();
    EXPECT_EQ (Run (Line), SHELL_INVALID_PARAMETER);
    EXPECT_EQ (Output, u"reset: Too many arguments.\r\n");
  }

  EXPECT_EQ (Run (u"reset -x"), SHELL_INVALID_PARAMETER);
  // The records are not cleared inside this test, so this covers all five command lines above.
  EXPECT_TRUE (mResets.empty ());
}

// The bit for the setup interface is 1 and OsIndications already holds 4, so the result must be 5:
// the request is merged in and does not replace what was there. The flag also combines with a kind
// of reset, here -w.
TEST_F (ResetCommandTest, SetupRequestIsAddedToTheIndicationsWhenSupported) {
  SetIndications (u"OsIndicationsSupported", EFI_OS_INDICATIONS_BOOT_TO_FW_UI | 4);
  SetIndications (u"OsIndications", 4);

  EXPECT_EQ (Run (u"reset -fwui -w"), SHELL_DEVICE_ERROR);
  ASSERT_EQ (mResets.size (), 1u);
  EXPECT_EQ (mResets[0].Type, EfiResetWarm);
  EXPECT_EQ (OsIndications (), std::make_pair (UINT64 (5), kIndicationsAttributes));
}

TEST_F (ResetCommandTest, SetupRequestStartsFromNothingWhenThereWereNoIndications) {
  SetIndications (u"OsIndicationsSupported", EFI_OS_INDICATIONS_BOOT_TO_FW_UI);

  EXPECT_EQ (Run (u"reset -fwui"), SHELL_DEVICE_ERROR);
  ASSERT_TRUE (OsIndications ().has_value ());
  // With no OsIndications stored, the command has to start from 0, so the setup bit stands alone.
  EXPECT_EQ (OsIndications ()->first, EFI_OS_INDICATIONS_BOOT_TO_FW_UI);
}

// The supported mask 4 lacks the setup bit; the request is dropped, but the reset itself still
// goes ahead.
TEST_F (ResetCommandTest, UnsupportedSetupRequestWritesNothingAndResets) {
  SetIndications (u"OsIndicationsSupported", 4);

  EXPECT_EQ (Run (u"reset -fwui"), SHELL_DEVICE_ERROR);
  EXPECT_EQ (mResets.size (), 1u);
  EXPECT_FALSE (OsIndications ().has_value ());
}

// No OsIndicationsSupported is stored here. Unlike a mask that merely lacks the bit, a failed read
// ends the command with no reset at all.
TEST_F (ResetCommandTest, UnreadableCapabilityStopsBeforeTheReset) {
  EXPECT_EQ (Run (u"reset -fwui"), SHELL_UNSUPPORTED);
  EXPECT_TRUE (mResets.empty ());
  EXPECT_FALSE (OsIndications ().has_value ());
}

} // namespace
} // namespace Kov::Test
