/** @file
  HostProbe: an application that uses the test platform end to end through
  the foundation library, and says on the console what each step found.
**/

#ifndef KOV_TESTS_HOST_PROBE_H_
#define KOV_TESTS_HOST_PROBE_H_

#include <Uefi.h>

/// The name of the file the probe writes and reads back on its volume.
#define HOST_PROBE_FILE_NAME  u"HostProbe.txt"

/// What the probe writes into the file.
#define HOST_PROBE_FILE_TEXT  "HostProbe was here.\n"

/// Runs every step; EFI_SUCCESS when each one worked.
EFI_STATUS
HostProbeRun (
  IN EFI_HANDLE  ImageHandle
  );

#endif // KOV_TESTS_HOST_PROBE_H_
