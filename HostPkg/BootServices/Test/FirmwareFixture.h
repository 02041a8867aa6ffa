/** @file
  A firmware core in a small arena for every test, and images whose entry
  point jumps to a host function, so that a test writes what the image
  does in C++.
**/

#ifndef KOV_HOST_BOOT_SERVICES_TEST_FIRMWARE_FIXTURE_H_
#define KOV_HOST_BOOT_SERVICES_TEST_FIRMWARE_FIXTURE_H_

#include "HostBootServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Kov::Host::Test {

inline constexpr UINT64  kTestArenaSize = 16 * SIZE_1MB;
inline constexpr UINT16  kTestApplication = 10;
inline constexpr UINT16  kTestDriver      = 11;

class FirmwareFixture : public ::testing::Test {
protected:
  void
  SetUp () override;

  void
  TearDown () override;

  /// The file of an image whose entry point jumps to Entry.
  static std::vector<UINT8>
  TrampolineImage (
    EFI_IMAGE_ENTRY_POINT  Entry,
    UINT16                 Subsystem
    );

  /// Loads a trampoline image from a buffer, as the platform.
  EFI_HANDLE
  LoadTrampoline (
    EFI_IMAGE_ENTRY_POINT  Entry,
    UINT16                 Subsystem = kTestApplication
    );

  std::unique_ptr<HostFirmware>    Firmware;
  std::vector<std::string>         Reports;      // the firmware's log
};

} // namespace Kov::Host::Test

#endif // KOV_HOST_BOOT_SERVICES_TEST_FIRMWARE_FIXTURE_H_
