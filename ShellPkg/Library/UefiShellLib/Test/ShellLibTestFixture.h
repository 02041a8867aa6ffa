/** @file
  The fixture of the shell library's parser, text and binding tests: a
  fake firmware with a collation protocol that compares without regard to
  case, as the platform's does for the characters the tests use.
**/

#ifndef SHELL_TEST_SHELL_LIB_TEST_FIXTURE_H_
#define SHELL_TEST_SHELL_LIB_TEST_FIXTURE_H_

#include <Library/ShellLib.h>
#include <Protocol/UnicodeCollation.h>

#include <FakeMachine.h>
#include <FakeUefi.h>

#include <cwctype>
#include <string>

#include <gtest/gtest.h>

namespace Kov::Test {

inline INTN EFIAPI
FakeStriColl (
  EFI_UNICODE_COLLATION_PROTOCOL  *,
  CONST CHAR16                    *First,
  CONST CHAR16                    *Second
  )
{
  while ((*First != 0) && (std::towupper (*First) == std::towupper (*Second))) {
    First++;
    Second++;
  }

  return static_cast<INTN>(std::towupper (*First)) - static_cast<INTN>(std::towupper (*Second));
}

/// The collation protocol is kept by the sort library for the image's
/// lifetime, so one instance serves every test.
inline EFI_UNICODE_COLLATION_PROTOCOL  gFakeCollation = { FakeStriColl, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };

class ShellLibTest : public ::testing::Test {
protected:
  void
  SetUp () override
  {
    Fake.InstallProtocol (Fake.CreateHandle (), &gFakeCollation);
  }

  void
  TearDown () override
  {
    gEfiShellProtocol           = nullptr;
    gEfiShellParametersProtocol = nullptr;
  }

  FakeUefi  Fake;
};

} // namespace Kov::Test

#endif // SHELL_TEST_SHELL_LIB_TEST_FIXTURE_H_
