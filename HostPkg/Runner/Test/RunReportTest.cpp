/** @file
  The end-of-run report names what --strict fails on beyond the images'
  own leftovers: package lists nobody removed, and a system table whose
  consoles (or CRC) an image did not put back.
**/

#include "RunnerPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Kov::Host::Test {

namespace {

constexpr EFI_GUID  kListGuid = {
  0x3C6E0B41, 0x8F2D, 0x4A57, { 0x9B, 0x10, 0x62, 0xD4, 0xE8, 0x0A, 0x77, 0x15 }
};

/// A package list with no package but the end.
struct EMPTY_PACKAGE_LIST {
  EFI_HII_PACKAGE_LIST_HEADER    Header;
  EFI_HII_PACKAGE_HEADER         End;
};

class RunReportTest : public ::testing::Test {
protected:
  void
  SetUp () override
  {
    RUNNER_OPTIONS  Options;
    std::string     Error;

    Options.Console = CONSOLE_CHOICE::Headless;
    Platform        = RunnerPlatform::Create (Options, Error);
    ASSERT_NE (Platform, nullptr) << Error;
  }

  bool
  Reports (
    const std::string  &Line
    )
  {
    std::vector<std::string>  Lines = Platform->CollectReport ().Lines;

    return std::ranges::find (Lines, Line) != Lines.end ();
  }

  std::unique_ptr<RunnerPlatform>  Platform;
};

TEST_F (RunReportTest, PackageListOfNoImageIsALeftover) {
  EFI_BOOT_SERVICES          *BootServices = Platform->Firmware ().BootServices ();
  EFI_HII_DATABASE_PROTOCOL  *Database     = nullptr;

  ASSERT_EQ (BootServices->LocateProtocol (const_cast<EFI_GUID *> (&gEfiHiiDatabaseProtocolGuid), nullptr,
                                           reinterpret_cast<VOID **> (&Database)), EFI_SUCCESS);
  EXPECT_EQ (Platform->CollectReport ().Leftovers, 0u);

  EMPTY_PACKAGE_LIST  List = {};
  List.Header.PackageListGuid = kListGuid;
  List.Header.PackageLength   = sizeof (List);
  List.End.Length             = sizeof (List.End);
  List.End.Type               = EFI_HII_PACKAGE_END;

  EFI_HII_HANDLE  Handle = nullptr;
  ASSERT_EQ (Database->NewPackageList (Database, &List.Header, nullptr, &Handle), EFI_SUCCESS);
  EXPECT_EQ (Platform->CollectReport ().Leftovers, 1u);
  EXPECT_TRUE (Reports ("HII package list " + GuidText (kListGuid) + " of 0x0 is still registered"));

  ASSERT_EQ (Database->RemovePackageList (Database, Handle), EFI_SUCCESS);
  EXPECT_EQ (Platform->CollectReport ().Leftovers, 0u);
}

TEST_F (RunReportTest, ConsolesMustBeThePlatformsAgain) {
  EFI_SYSTEM_TABLE                 *Table  = Platform->Firmware ().SystemTable ();
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *ConOut = Table->ConOut;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL   *ConIn  = Table->ConIn;
  UINT32                           Crc    = Table->Hdr.CRC32;

  //
  // Replaced, and the CRC made valid: only the console counts.
  //
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  Other = *ConOut;
  Table->ConOut    = &Other;
  Table->Hdr.CRC32 = 0;
  Platform->Firmware ().BootServices ()->CalculateCrc32 (Table, Table->Hdr.HeaderSize, &Table->Hdr.CRC32);
  EXPECT_EQ (Platform->CollectReport ().Leftovers, 1u);
  EXPECT_TRUE (Reports ("the system table's ConOut is not the platform's console"));

  //
  // Put back without the CRC made valid again.
  //
  Table->ConOut = ConOut;
  EXPECT_EQ (Platform->CollectReport ().Leftovers, 1u);
  EXPECT_TRUE (Reports ("the system table's CRC is wrong"));

  Table->ConIn = nullptr;
  EXPECT_TRUE (Reports ("the system table's ConIn is not the platform's console"));

  Table->ConIn     = ConIn;
  Table->Hdr.CRC32 = Crc;
  EXPECT_EQ (Platform->CollectReport ().Leftovers, 0u);
}

} // namespace

} // namespace Kov::Host::Test
