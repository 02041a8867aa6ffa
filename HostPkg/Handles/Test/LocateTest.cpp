/** @file
  The locate services: LocateHandle and LocateHandleBuffer by each search
  type, the registration sequence of notifications, LocateProtocol,
  ProtocolsPerHandle and LocateDevicePath.
**/

#include "HandleDatabaseInternal.h"
#include "HandleTestFixture.h"

namespace Kov::Host::Test {
namespace {

using LocateTest = HandleTest;

// Only the addresses of these three bytes matter. Each one is an interface pointer that a test
// installs and later compares with what a service hands back, so distinct variables keep the
// installs apart and their contents are never read.
UINT8  mOne;
UINT8  mTwo;
UINT8  mThree;

// Builds a database in which handle order and protocol order differ, then runs the same searches
// through the Located helper and through LocateHandle directly, where the caller's size handling
// becomes visible.
TEST_F (LocateTest, SearchTypes) {
  EFI_HANDLE  First  = Install (kAlphaGuid, &mOne);
  EFI_HANDLE  Second = Install (kBetaGuid, &mTwo);
  EFI_HANDLE  Third  = Install (kAlphaGuid, &mThree);

  // Adds a second protocol to an existing handle. Beta now sits first on Second and then on First,
  // the reverse of the handles' creation order, so the Beta check below can tell the two orderings
  // apart.
  Install (kBetaGuid, &mTwo, First);

  //
  // All handles come in creation order; by protocol, in the order the
  // protocol was installed on them.
  //
  EXPECT_EQ (Located (AllHandles, nullptr), (std::vector<EFI_HANDLE>{ First, Second, Third }));
  EXPECT_EQ (Located (ByProtocol, &kAlphaGuid), (std::vector<EFI_HANDLE>{ First, Third }));
  EXPECT_EQ (Located (ByProtocol, &kBetaGuid), (std::vector<EFI_HANDLE>{ Second, First }));

  EFI_HANDLE  Buffer[4] = {};
  // Room for one handle while two carry Alpha. The failing call replaces Size with the needed two
  // handles, and the repeat passes that same variable back unchanged, which is the usual two-step
  // way to call the service.
  UINTN       Size      = sizeof (EFI_HANDLE);

  EXPECT_EQ (Services.LocateHandle (ByProtocol, &kAlphaGuid, nullptr, &Size, Buffer), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Size, 2 * sizeof (EFI_HANDLE));
  EXPECT_EQ (Services.LocateHandle (ByProtocol, &kAlphaGuid, nullptr, &Size, Buffer), EFI_SUCCESS);
  EXPECT_EQ (Buffer[0], First);
  EXPECT_EQ (Buffer[1], Third);
  // A null buffer is accepted as long as the size is too small for the result, which makes this a
  // pure size query. SearchErrors shows the other side, where a null buffer with a sufficient size
  // is an invalid parameter.
  Size = 0;
  EXPECT_EQ (Services.LocateHandle (AllHandles, nullptr, nullptr, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Size, 3 * sizeof (EFI_HANDLE));
}

// Runs each bad search through both LocateHandle and LocateHandleBuffer, which must agree on the
// status, then checks the null output pointers one call at a time.
TEST_F (LocateTest, SearchErrors) {
  // Its address is used as a registration key that RegisterProtocolNotify never returned. The
  // value is not read.
  UINT8       NotAKey;
  EFI_HANDLE  Buffer[2];
  UINTN       Size  = sizeof (Buffer);
  UINTN       Count = 0;
  EFI_HANDLE  *Handles = nullptr;

  // One handle with Alpha exists, so a failing case that names Alpha fails because of its key or
  // search type and not because there is nothing to find.
  Install (kAlphaGuid, &mOne);

  struct {
    const char              *Name;
    UINT32                  SearchType;     // a raw value: the enumeration cannot hold an undefined one
    const EFI_GUID          *Protocol;
    VOID                    *Key;
    EFI_STATUS              Expected;
  } const  Cases[] = {
    { "protocol nobody installed",    ByProtocol,                               &kGammaGuid, nullptr,  EFI_NOT_FOUND         },
    { "by protocol without protocol", ByProtocol,                               nullptr,     nullptr,  EFI_INVALID_PARAMETER },
    { "notify without key",           ByRegisterNotify,                         &kAlphaGuid, nullptr,  EFI_INVALID_PARAMETER },
    { "notify with an unknown key",   ByRegisterNotify,                         &kAlphaGuid, &NotAKey, EFI_INVALID_PARAMETER },
    { "undefined search type",        7,                                        &kAlphaGuid, nullptr,  EFI_INVALID_PARAMETER },
  };

  for (const auto &Case : Cases) {
    SCOPED_TRACE (Case.Name);
    // LocateHandle can change the size it is given, so each case starts again with room for two
    // handles. With a single handle installed, a short buffer can then never be the reason for a
    // failure.
    Size = sizeof (Buffer);
    EXPECT_EQ (Services.LocateHandle (RawEnum<EFI_LOCATE_SEARCH_TYPE> (Case.SearchType), Case.Protocol, Case.Key,
                                      &Size, Buffer),
               Case.Expected);
    EXPECT_EQ (Services.LocateHandleBuffer (RawEnum<EFI_LOCATE_SEARCH_TYPE> (Case.SearchType), Case.Protocol,
                                            Case.Key, &Count, &Handles),
               Case.Expected);
    // Both outputs start as null and 0 and are not reset between cases, so a failing call that
    // left a buffer or a count behind would show here.
    EXPECT_EQ (Handles, nullptr);
    EXPECT_EQ (Count, 0u);
  }

  EXPECT_EQ (Services.LocateHandle (AllHandles, nullptr, nullptr, nullptr, Buffer), EFI_INVALID_PARAMETER);
  // The size is enough for the one installed handle, so the service would have to write through
  // the null buffer. That is why this call is refused instead of answering with
  // EFI_BUFFER_TOO_SMALL.
  Size = sizeof (Buffer);
  EXPECT_EQ (Services.LocateHandle (AllHandles, nullptr, nullptr, &Size, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Services.LocateHandleBuffer (AllHandles, nullptr, nullptr, nullptr, &Handles), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Services.LocateHandleBuffer (AllHandles, nullptr, nullptr, &Count, nullptr), EFI_INVALID_PARAMETER);
}

// Follows one registration from start to end. The key carries a position in the sequence of Alpha
// installs, and each successful lookup with it moves that position on, so the order of the calls
// below is part of the test.
TEST_F (LocateTest, RegistrationHandsOutEachNewInterfaceOnce) {
  // The address serves as the event's identity, both for the registration and for ForgetEvent at
  // the end.
  UINT8       Event;
  VOID        *Key = nullptr;
  EFI_HANDLE  Before = Install (kAlphaGuid, &mOne);

  ASSERT_EQ (Services.RegisterProtocolNotify (&kAlphaGuid, &Event, &Key), EFI_SUCCESS);

  // Takes the next handle of the registration, or null when none is pending. The buffer holds
  // exactly one handle and the protocol may be null, since the key already determines it. Calling
  // this has a side effect: a handle it returns is not reported again.
  auto  Next = [&] () -> EFI_HANDLE {
                 EFI_HANDLE  Handle = nullptr;
                 UINTN       Size   = sizeof (Handle);
                 EFI_STATUS  Status = Services.LocateHandle (ByRegisterNotify, nullptr, Key, &Size, &Handle);

                 EXPECT_TRUE ((Status == EFI_SUCCESS) || (Status == EFI_NOT_FOUND));
                 return (Status == EFI_SUCCESS) ? Handle : nullptr;
               };

  //
  // What was there before the registration is not reported.
  //
  EXPECT_EQ (Next (), nullptr);

  EFI_HANDLE  First  = Install (kAlphaGuid, &mOne);
  EFI_HANDLE  Second = Install (kAlphaGuid, &mTwo);
  EFI_HANDLE  Gone   = Install (kAlphaGuid, &mThree);

  // Neither this Beta install nor the removed one may show up under the Alpha key. After these two
  // lines the pending sequence is First, Second, and the later null from Next confirms that Gone
  // was dropped from it.
  Install (kBetaGuid, &mOne);
  ASSERT_EQ (Services.UninstallProtocolInterface (Gone, &kAlphaGuid, &mThree), EFI_SUCCESS);

  //
  // A buffer too small reports the size and does not move on.
  //
  EFI_HANDLE  Handle = nullptr;
  UINTN       Size   = 0;

  EXPECT_EQ (Services.LocateHandle (ByRegisterNotify, nullptr, Key, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
  // First and Second are both pending, yet the size asked for is that of one handle, because a
  // search by key yields a single handle per call. The next line still gets First, so the size
  // query used nothing up.
  EXPECT_EQ (Size, sizeof (EFI_HANDLE));
  EXPECT_EQ (Next (), First);

  //
  // LocateHandleBuffer and LocateProtocol take the next one as well.
  //
  EXPECT_EQ (Located (ByRegisterNotify, nullptr, Key), (std::vector<EFI_HANDLE>{ Second }));
  // First went to Next and Second to LocateHandleBuffer. Both services advance the same position,
  // so nothing is left.
  EXPECT_EQ (Next (), nullptr);

  //
  // A reinstall counts as new; so does an install after the end was
  // reached.
  //
  ASSERT_EQ (Services.ReinstallProtocolInterface (Before, &kAlphaGuid, &mOne, &mThree), EFI_SUCCESS);
  // The pending sequence is now Before with mThree, then a new handle with mTwo. Before was
  // skipped at the start because it predates the registration, and only the reinstall brings it
  // in.
  Install (kAlphaGuid, &mTwo);

  VOID  *Interface = nullptr;

  // With a key, LocateProtocol returns the interface of the next pending entry and not the first
  // one in the database. Repeating the same call therefore gives mThree, then mTwo, then
  // EFI_NOT_FOUND with the pointer set to null.
  EXPECT_EQ (Services.LocateProtocol (&kAlphaGuid, Key, &Interface), EFI_SUCCESS);
  EXPECT_EQ (Interface, &mThree);
  EXPECT_EQ (Services.LocateProtocol (&kAlphaGuid, Key, &Interface), EFI_SUCCESS);
  EXPECT_EQ (Interface, &mTwo);
  EXPECT_EQ (Services.LocateProtocol (&kAlphaGuid, Key, &Interface), EFI_NOT_FOUND);
  EXPECT_EQ (Interface, nullptr);

  //
  // A key is for its own protocol, and dies with its event.
  //
  EXPECT_EQ (Services.LocateProtocol (&kBetaGuid, Key, &Interface), EFI_INVALID_PARAMETER);
  // Dropping the event ends the registration. From here the key gives EFI_INVALID_PARAMETER, which
  // differs from the EFI_NOT_FOUND of a live key that has merely run out of entries.
  Database.ForgetEvent (&Event);
  Size = sizeof (Handle);
  EXPECT_EQ (Services.LocateHandle (ByRegisterNotify, nullptr, Key, &Size, &Handle), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Services.LocateProtocol (&kAlphaGuid, Key, &Interface), EFI_INVALID_PARAMETER);
}

// Leaves out one argument per call while the other two stay valid, so each status can be traced to
// a single null.
TEST_F (LocateTest, RegisterProtocolNotifyChecksItsParameters) {
  UINT8  Event;
  VOID   *Key = nullptr;

  EXPECT_EQ (Services.RegisterProtocolNotify (nullptr, &Event, &Key), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Services.RegisterProtocolNotify (&kAlphaGuid, nullptr, &Key), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Services.RegisterProtocolNotify (&kAlphaGuid, &Event, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F (LocateTest, LocateProtocolGivesTheFirstInstalled) {
  // Starts out non-null so that the check after the failed lookup proves the service wrote null,
  // and did not just leave the variable alone.
  VOID  *Interface = &mOne;

  EXPECT_EQ (Services.LocateProtocol (&kAlphaGuid, nullptr, &Interface), EFI_NOT_FOUND);
  EXPECT_EQ (Interface, nullptr);

  EFI_HANDLE  First = Install (kAlphaGuid, &mOne);

  Install (kAlphaGuid, &mTwo);
  EXPECT_EQ (Services.LocateProtocol (&kAlphaGuid, nullptr, &Interface), EFI_SUCCESS);
  EXPECT_EQ (Interface, &mOne);
  // Once the earliest install is removed, the next oldest takes its place, so the same lookup
  // moves from mOne to mTwo.
  ASSERT_EQ (Services.UninstallProtocolInterface (First, &kAlphaGuid, &mOne), EFI_SUCCESS);
  EXPECT_EQ (Services.LocateProtocol (&kAlphaGuid, nullptr, &Interface), EFI_SUCCESS);
  EXPECT_EQ (Interface, &mTwo);
  EXPECT_EQ (Services.LocateProtocol (nullptr, nullptr, &Interface), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Services.LocateProtocol (&kAlphaGuid, nullptr, nullptr), EFI_INVALID_PARAMETER);
}

// Installs Gamma, Alpha and Beta on one handle, then removes Alpha and installs it again. Alpha
// loses its old place and goes to the end, which gives Gamma, Beta, Alpha.
TEST_F (LocateTest, ProtocolsPerHandleListsInstallationOrder) {
  EFI_HANDLE  Handle = Install (kGammaGuid, &mOne);

  Install (kAlphaGuid, &mTwo, Handle);
  Install (kBetaGuid, &mThree, Handle);
  ASSERT_EQ (Services.UninstallProtocolInterface (Handle, &kAlphaGuid, &mTwo), EFI_SUCCESS);
  Install (kAlphaGuid, &mTwo, Handle);

  std::vector<EFI_GUID>  Protocols = ProtocolsOn (Handle);

  // An assertion that stops the test, because the three indexed reads below need exactly this many
  // elements.
  ASSERT_EQ (Protocols.size (), 3u);
  EXPECT_TRUE (SameGuid (Protocols[0], kGammaGuid));
  EXPECT_TRUE (SameGuid (Protocols[1], kBetaGuid));
  EXPECT_TRUE (SameGuid (Protocols[2], kAlphaGuid));

  //
  // The GUID pointers stay readable after the protocol has gone.
  //
  EFI_GUID  **Guids = nullptr;
  UINTN     Count   = 0;

  ASSERT_EQ (Services.ProtocolsPerHandle (Handle, &Guids, &Count), EFI_SUCCESS);
  ASSERT_EQ (Services.UninstallMultipleProtocolInterfaces (Handle, &kGammaGuid, &mOne, &kBetaGuid, &mThree, &kAlphaGuid,
                                                           &mTwo, nullptr),
             EFI_SUCCESS);
  EXPECT_TRUE (SameGuid (*Guids[0], kGammaGuid));
  // The caller frees the array of pointers only. The GUIDs it points to are not the caller's to
  // free.
  Services.FreePool (Guids);

  EXPECT_EQ (Services.ProtocolsPerHandle (Handle, nullptr, &Count), EFI_INVALID_PARAMETER);
}

//
// Handles with paths under one root: the longest path that begins the
// searched one wins, and the rest of the searched path comes back.
//
class DevicePathTest : public HandleTest {
protected:
  // Paths is filled by its member initializer before this body runs, so the bytes exist when they
  // are installed. Disk carries Beta instead of Alpha, so a search limited to Alpha has to settle
  // for Bridge even when the full path of Disk is given.
  DevicePathTest ()
  {
    Root      = InstallPath (Paths[0], &kAlphaGuid);
    Bridge    = InstallPath (Paths[1], &kAlphaGuid);
    Disk      = InstallPath (Paths[2], &kBetaGuid);
    Other     = InstallPath (Paths[3], &kAlphaGuid);
  }

  // Creates one handle that carries both the device path and a marker protocol, because Handle
  // starts as null. In the argument list the first null after Guid is the marker's interface and
  // the second one ends the list.
  EFI_HANDLE
  InstallPath (
    PathBytes       &Path,
    const EFI_GUID  *Guid
    )
  {
    EFI_HANDLE  Handle = nullptr;

    EXPECT_EQ (Services.InstallMultipleProtocolInterfaces (&Handle, &gEfiDevicePathProtocolGuid, AsPath (Path), Guid,
                                                           nullptr, nullptr),
               EFI_SUCCESS);
    return Handle;
  }

  // The buffers are members because the installed interfaces point into them and must stay
  // readable for the whole test. A PCI node takes 6 bytes and an end node 4, so the sizes are 10,
  // 16, 22 and 10 bytes.
  PathBytes   Paths[4] = {
    MakePath ({ PciNode (0, 0) }),
    MakePath ({ PciNode (0, 0), PciNode (1, 0) }),
    MakePath ({ PciNode (0, 0), PciNode (1, 0), PciNode (2, 0) }),
    MakePath ({ PciNode (3, 0) }),
  };
  EFI_HANDLE  Root   = nullptr;
  EFI_HANDLE  Bridge = nullptr;
  EFI_HANDLE  Disk   = nullptr;
  EFI_HANDLE  Other  = nullptr;
};

// Checks which handle wins and how far the caller's path pointer moves. Searching root, bridge and
// a third node unknown to the database matches root with 6 bytes and bridge with 12, so Bridge
// wins and 12 is the offset of the unmatched node.
TEST_F (DevicePathTest, LongestPrefixAndRemainder) {
  struct {
    const char       *Name;
    PathBytes        Search;
    const EFI_GUID   *Protocol;
    EFI_HANDLE       Expected;
    // Byte distance from the start of the search path to the returned pointer. Two matched PCI
    // nodes give 12 and three give 18. For an exact match the pointer ends up on the end node.
    size_t           RemainderOffset;
  } Cases[] = {
    { "exact path",                MakePath ({ PciNode (0, 0), PciNode (1, 0) }),                 &gEfiDevicePathProtocolGuid,
      Bridge, 12 },
    { "longer than any handle",    MakePath ({ PciNode (0, 0), PciNode (1, 0), PciNode (2, 0), PciNode (4, 4) }),
      &gEfiDevicePathProtocolGuid, Disk, 18 },
    { "branching off the bridge",  MakePath ({ PciNode (0, 0), PciNode (1, 0), PciNode (5, 0) }), &gEfiDevicePathProtocolGuid,
      Bridge, 12 },
    { "only handles of the protocol", MakePath ({ PciNode (0, 0), PciNode (1, 0), PciNode (2, 0) }), &kAlphaGuid,
      Bridge, 12 },
    { "a node that differs only in its data", MakePath ({ PciNode (0, 1) }),                  &gEfiDevicePathProtocolGuid,
      nullptr, 0 },
    { "first instance of several", [] {
        PathBytes  Path = MakePath ({ PciNode (0, 0), PciNode (1, 0) });
        PathBytes  Rest = EndInstanceNode ();

        // The path starts as two nodes of 6 bytes and an end node. The end-of-instance node goes
        // in at 12, and the further PCI node behind it at 12 + 4 = 16, ahead of the final end.
        // Matching has to stop at the first instance, so the remainder begins at 12.
        Path.insert (Path.begin () + 12, Rest.begin (), Rest.end ());
        Path.insert (Path.begin () + 16, { HARDWARE_DEVICE_PATH, HW_PCI_DP, 6, 0, 0, 3 });
        return Path;
      } (), &gEfiDevicePathProtocolGuid, Bridge, 12 },
  };

  for (auto &Case : Cases) {
    SCOPED_TRACE (Case.Name);
    // The service moves this pointer, not the bytes, so the start of the search path is still
    // known for the offset check below.
    EFI_DEVICE_PATH_PROTOCOL  *Path  = AsPath (Case.Search);
    EFI_HANDLE                Device = nullptr;
    EFI_STATUS                Status = Services.LocateDevicePath (Case.Protocol, &Path, &Device);

    // A null expected handle marks a search without a match. The pointer must then still be at the
    // start, and there is no device or remainder to compare.
    if (Case.Expected == nullptr) {
      EXPECT_EQ (Status, EFI_NOT_FOUND);
      EXPECT_EQ (Path, AsPath (Case.Search));
      continue;
    }

    ASSERT_EQ (Status, EFI_SUCCESS);
    EXPECT_EQ (Device, Case.Expected);
    EXPECT_EQ (reinterpret_cast<UINT8 *> (Path) - Case.Search.data (), static_cast<ptrdiff_t> (Case.RemainderOffset));
  }
}

TEST_F (DevicePathTest, ParameterAndPathErrors) {
  PathBytes                 Search    = MakePath ({ PciNode (0, 0) });
  // The first node claims a length of 2, less than its own 4-byte header. Stepping by that length
  // would land inside the node.
  PathBytes                 Malformed = { HARDWARE_DEVICE_PATH, HW_PCI_DP, 2, 0, END_DEVICE_PATH_TYPE, 0xFF, 4, 0 };
  PathBytes                 Unended   = PciNode (0, 0);
  EFI_DEVICE_PATH_PROTOCOL  *Path     = AsPath (Search);
  // A valid pointer to a null path, which is a separate error from passing no pointer at all.
  EFI_DEVICE_PATH_PROTOCOL  *Null     = nullptr;
  EFI_HANDLE                Device    = nullptr;

  EXPECT_EQ (Services.LocateDevicePath (nullptr, &Path, &Device), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Services.LocateDevicePath (&gEfiDevicePathProtocolGuid, nullptr, &Device), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Services.LocateDevicePath (&gEfiDevicePathProtocolGuid, &Null, &Device), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Services.LocateDevicePath (&gEfiDevicePathProtocolGuid, &Path, nullptr), EFI_INVALID_PARAMETER);
  // The arguments are valid here, but no handle in this fixture carries Gamma. The result is
  // therefore EFI_NOT_FOUND, and the path pointer stays where it was.
  EXPECT_EQ (Services.LocateDevicePath (&kGammaGuid, &Path, &Device), EFI_NOT_FOUND);
  EXPECT_EQ (Path, AsPath (Search));

  //
  // A node shorter than its header, and a path whose end lies past the
  // walk's limit, are refused without being read on.
  //
  Path = AsPath (Malformed);
  EXPECT_EQ (Services.LocateDevicePath (&gEfiDevicePathProtocolGuid, &Path, &Device), EFI_INVALID_PARAMETER);
  // Unended is a lone PCI node. The size given is its whole buffer, so the walk runs out before
  // any end node and returns no value.
  EXPECT_FALSE (HandlePathFirstInstanceSize (Unended.data (), Unended.size ()).has_value ());
  // The path takes 16 bytes including its end node. A limit of 15 cuts that node short and yields
  // 0, while the exact limit of 16 yields the full size.
  EXPECT_EQ (HandlePathSize (Paths[1].data (), Paths[1].size () - 1), 0u);
  EXPECT_EQ (HandlePathSize (Paths[1].data (), Paths[1].size ()), Paths[1].size ());
}

TEST_F (DevicePathTest, AMalformedInstalledPathNeverMatches) {
  //
  // The node's length runs the path to the walk's limit: no end is found
  // and the handle is skipped.
  //
  PathBytes   Broken (kMaxHandlePathSize, 0);

  Broken[0] = HARDWARE_DEVICE_PATH;
  Broken[1] = HW_PCI_DP;
  // The length is stored low byte first, so these two bytes make 0xFFFF, or 65535.
  Broken[2] = 0xFF;
  Broken[3] = 0xFF;


  EFI_HANDLE  Handle  = Install (gEfiDevicePathProtocolGuid, Broken.data ());
  // Begins with the node of Other and goes on with one that no handle has. The search must pass
  // over the broken path and still find Other, so one bad handle does not spoil the lookup for the
  // rest.
  PathBytes   Search  = MakePath ({ PciNode (3, 0), PciNode (1, 1) });

  EFI_DEVICE_PATH_PROTOCOL  *Path  = AsPath (Search);
  EFI_HANDLE                Device = nullptr;

  ASSERT_EQ (Services.LocateDevicePath (&gEfiDevicePathProtocolGuid, &Path, &Device), EFI_SUCCESS);
  EXPECT_EQ (Device, Other);
  EXPECT_NE (Device, Handle);
}

} // namespace
} // namespace Kov::Host::Test
