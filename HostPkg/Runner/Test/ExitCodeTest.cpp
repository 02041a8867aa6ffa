/** @file
  The exit code of a run: the application's status keeps its value where
  it fits, and never lands in the range of the platform's own ends.
**/

#include <Core/ExitCodes.h>

#include <gtest/gtest.h>

namespace Kov::Host::Test {

namespace {

struct EXIT_CASE {
  EFI_STATUS    Status;
  int           Code;
};

constexpr EXIT_CASE  kExitCases[] = {
  { EFI_SUCCESS, 0 },
  { 5, 5 },                              // a script's "exit 5"
  { EFI_WARN_UNKNOWN_GLYPH, 1 },
  { 126, 126 },
  { 127, 127 },
  { 128, 127 },
  { MAX_UINT32, 127 },
  { EFI_LOAD_ERROR, 129 },
  { EFI_INVALID_PARAMETER, 130 },
  { EFI_NOT_FOUND, 142 },
  { EFI_ABORTED, 149 },
  { ENCODE_ERROR (62), 190 },
  { ENCODE_ERROR (63), 191 },
  { ENCODE_ERROR (0x20000000), 191 },
};

TEST (ExitCodeTest, ApplicationStatusGivesItsCode)
{
  for (const EXIT_CASE &Case : kExitCases) {
    EXPECT_EQ (ApplicationExitCode (Case.Status), Case.Code) << "status 0x" << std::hex << Case.Status;
    EXPECT_TRUE (IsApplicationExitCode (Case.Code));
  }
}

TEST (ExitCodeTest, PlatformEndsLieOutsideTheApplicationsRange)
{
  for (int Code : { HostExitPlatformError, HostExitAssertionStop, HostExitHalt, HostExitReset, HostExitInputExhausted,
                    HostExitLeftovers, HostExitSanitizer }) {
    EXPECT_FALSE (IsApplicationExitCode (Code)) << Code;
    EXPECT_LT (Code, 256);
  }
}

} // namespace

} // namespace Kov::Host::Test
