/** @file
  What the handle database tests share: a database over the fake pool,
  its boot-services table, recorded notifications and TPL changes, and
  helpers that read results and free their buffers.
**/

#ifndef KOV_HOST_HANDLE_TEST_FIXTURE_H_
#define KOV_HOST_HANDLE_TEST_FIXTURE_H_

#include <HostHandleDatabase.h>

#include <Protocol/DevicePath.h>

#include <FakeUefi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace Kov::Host::Test {

//
// Protocols of no meaning of their own, for the tests to install.
//
inline constexpr EFI_GUID  kAlphaGuid = {
  0x2C4F5B8E, 0x1A3D, 0x4E6F, { 0x90, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x01 }
};
inline constexpr EFI_GUID  kBetaGuid = {
  0x2C4F5B8E, 0x1A3D, 0x4E6F, { 0x90, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x02 }
};
inline constexpr EFI_GUID  kGammaGuid = {
  0x2C4F5B8E, 0x1A3D, 0x4E6F, { 0x90, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x03 }
};

inline constexpr EFI_GUID  kDeltaGuid = {
  0x2C4F5B8E, 0x1A3D, 0x4E6F, { 0x90, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x04 }
};

//
// An image may pass any 32-bit value where a UEFI enumeration is expected.
// The value is made here the way an image would, outside the range checks
// that the sanitizer puts on every load of an enumeration.
//
template <typename ENUM>
__attribute__ ((no_sanitize ("enum"))) ENUM
RawEnum (
  UINT32  Raw
  )
{
  ENUM  Value;

  static_assert (sizeof (ENUM) == sizeof (Raw), "UEFI enumerations are 32 bits");
  std::memcpy (&Value, &Raw, sizeof (Raw));
  return Value;
}

inline bool
SameGuid (
  const EFI_GUID  &Left,
  const EFI_GUID  &Right
  )
{
  return std::memcmp (&Left, &Right, sizeof (EFI_GUID)) == 0;
}

//
// Device paths: nodes joined and closed by an end node.
//
using PathBytes = std::vector<UINT8>;

inline PathBytes
PciNode (
  UINT8  Device,
  UINT8  Function
  )
{
  return { HARDWARE_DEVICE_PATH, HW_PCI_DP, 6, 0, Function, Device };
}

inline PathBytes
EndInstanceNode ()
{
  return { END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE, 4, 0 };
}

inline PathBytes
MakePath (
  std::initializer_list<PathBytes>  Nodes
  )
{
  PathBytes  Path;

  for (const PathBytes &Node : Nodes) {
    Path.insert (Path.end (), Node.begin (), Node.end ());
  }

  Path.insert (Path.end (), { END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0 });
  return Path;
}

inline EFI_DEVICE_PATH_PROTOCOL *
AsPath (
  PathBytes  &Path
  )
{
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *> (Path.data ());
}

class HandleTest : public ::testing::Test {
protected:
  HandleTest ()
    : Database (Hooks ())
  {
    HandleDatabase::FillBootServices (&Services);
    Services.FreePool = Fake.BootServices.FreePool;
  }

  HandleDatabaseHooks
  Hooks ()
  {
    HandleDatabaseHooks  Result;

    Result.PoolServices = &Fake.BootServices;
    Result.RaiseTpl     = [this] (EFI_TPL Tpl) {
                            EFI_TPL  Old = CurrentTpl;

                            CurrentTpl = Tpl;
                            return Old;
                          };
    Result.RestoreTpl   = [this] (EFI_TPL Tpl) {
                            CurrentTpl = Tpl;
                          };
    Result.SignalEvent  = [this] (EFI_EVENT Event) {
                            Signalled.push_back (Event);
                            SignalledAtTpl.push_back (CurrentTpl);
                          };
    Result.CurrentImage = [this] {
                            return RunningImage;
                          };
    return Result;
  }

  /// Installs Interface under Guid (on a new handle when Handle is null).
  EFI_HANDLE
  Install (
    const EFI_GUID  &Guid,
    VOID            *Interface,
    EFI_HANDLE      Handle = nullptr
    )
  {
    EXPECT_EQ (Services.InstallProtocolInterface (&Handle, &Guid, EFI_NATIVE_INTERFACE, Interface), EFI_SUCCESS);
    return Handle;
  }

  std::vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY>
  OpenInfo (
    EFI_HANDLE      Handle,
    const EFI_GUID  &Guid
    )
  {
    EFI_OPEN_PROTOCOL_INFORMATION_ENTRY  *Entries = nullptr;
    UINTN                                Count    = 0;

    EXPECT_EQ (Services.OpenProtocolInformation (Handle, &Guid, &Entries, &Count), EFI_SUCCESS);
    std::vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY>  Result (Entries, Entries + Count);

    Services.FreePool (Entries);
    return Result;
  }

  /// LocateHandleBuffer's handles (none on any error).
  std::vector<EFI_HANDLE>
  Located (
    EFI_LOCATE_SEARCH_TYPE  SearchType,
    const EFI_GUID          *Guid,
    VOID                    *Key = nullptr
    )
  {
    EFI_HANDLE  *Handles = nullptr;
    UINTN       Count    = 0;

    if (EFI_ERROR (Services.LocateHandleBuffer (SearchType, Guid, Key, &Count, &Handles))) {
      return {};
    }

    std::vector<EFI_HANDLE>  Result (Handles, Handles + Count);

    Services.FreePool (Handles);
    return Result;
  }

  /// The handle's protocols (none when ProtocolsPerHandle fails).
  std::vector<EFI_GUID>
  ProtocolsOn (
    EFI_HANDLE  Handle
    )
  {
    EFI_GUID  **Guids = nullptr;
    UINTN     Count   = 0;

    if (EFI_ERROR (Services.ProtocolsPerHandle (Handle, &Guids, &Count))) {
      return {};
    }

    std::vector<EFI_GUID>  Result;

    for (UINTN Index = 0; Index < Count; Index++) {
      Result.push_back (*Guids[Index]);
    }

    Services.FreePool (Guids);
    return Result;
  }

  Kov::Test::FakeUefi       Fake;
  std::vector<EFI_EVENT>    Signalled;
  std::vector<EFI_TPL>      SignalledAtTpl;
  EFI_TPL                   CurrentTpl         = TPL_APPLICATION;
  EFI_HANDLE                RunningImage = nullptr;
  HandleDatabase            Database;
  EFI_BOOT_SERVICES         Services{};
};

} // namespace Kov::Host::Test

#endif // KOV_HOST_HANDLE_TEST_FIXTURE_H_
