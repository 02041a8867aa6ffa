/** @file
  Shell variables as the tests see them: a fake firmware whose variable
  store the code under test reads and writes, with helpers that put and
  read shell variables (UCS-2 without a terminator under the shell's
  vendor GUID) and that list the cache.
**/

#ifndef SHELL_VARS_FIXTURE_H_
#define SHELL_VARS_FIXTURE_H_

#include <FakeUefi.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../ShellVariables.h"

namespace Kov::Test {

/// A shell variable as stored: its value text and attributes.
struct StoredShellVar {
  std::u16string    Value;
  UINT32            Attributes;

  bool
  operator== (
    const StoredShellVar  &Other
    ) const = default;
};

class ShellVarsTest : public ::testing::Test {
protected:
  ShellVarsTest ();
  ~ShellVarsTest () override;

  /// Stores Value (without terminator) as the shell variable Name.
  void
  PutShellVar (
    std::u16string_view  Name,
    std::u16string_view  Value,
    UINT32               Attributes = SHELL_VAR_VOLATILE_ATTRIBUTES
    );

  /// The shell variable Name in the store, or nothing.
  std::optional<StoredShellVar>
  StoredVar (
    std::u16string_view  Name
    ) const;

  /// Every shell variable of the store, by name.
  std::vector<std::pair<std::u16string, StoredShellVar> >
  StoredVars () const;

  /// The cache as (name, value) pairs in its order.
  static std::vector<std::pair<std::u16string, std::u16string> >
  CachedVars ();

  FakeUefi    Fake;
};

} // namespace Kov::Test

#endif // SHELL_VARS_FIXTURE_H_
