/** @file
  The shell-variable fixture: store helpers over the fake firmware's
  variables, and a cache that every test leaves empty.
**/

#include "ShellVarsFixture.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

#include <cstring>

namespace Kov::Test {

// Gives the tests access to the fake firmware's store and to the global cache. StoredVars walks
// the firmware's own enumeration and reads each match through StoredVar, while CachedVars follows
// the list nodes. The cache outlives each fixture object, so it is emptied on both construction
// and destruction.
ShellVarsTest::ShellVarsTest ()
{
  FreeShellVarList (&mShellVarCache);
}

ShellVarsTest::~ShellVarsTest ()
{
  // Runs before the member Fake is destroyed, so the nodes are freed while the fake firmware still
  // exists.
  FreeShellVarList (&mShellVarCache);
}

void
ShellVarsTest::PutShellVar (
  std::u16string_view  Name,
  std::u16string_view  Value,
  UINT32               Attributes
  )
{
  Fake.PutVariable (Name, SHELL_ENV_VENDOR_GUID, Value.data (), Value.size () * sizeof (CHAR16), Attributes);
}

std::optional<StoredShellVar>
ShellVarsTest::StoredVar (
  std::u16string_view  Name
  ) const
{
  const FakeUefi::Variable  *Variable = Fake.FindVariable (Name, SHELL_ENV_VENDOR_GUID);

  if (Variable == nullptr) {
    return std::nullopt;
  }

  // Only whole characters count: 5 stored bytes would give 2 characters.
  std::u16string  Value (Variable->Data.size () / sizeof (CHAR16), u'\0');

  std::memcpy (Value.data (), Variable->Data.data (), Value.size () * sizeof (CHAR16));
  return StoredShellVar { Value, Variable->Attributes };
}

std::vector<std::pair<std::u16string, StoredShellVar> >
ShellVarsTest::StoredVars () const
{
  std::vector<std::pair<std::u16string, StoredShellVar> >  Result;
  // An empty name starts the enumeration.
  std::u16string                                          Name (1, u'\0');
  EFI_GUID                                                Guid {};

  for ( ; ;) {
    // The call takes the previous name in this buffer and overwrites it with the next, so a name
    // and its terminator must fit 256 characters.
    std::u16string  Buffer (256, u'\0');
    UINTN           Size = Buffer.size () * sizeof (CHAR16);

    std::memcpy (Buffer.data (), Name.c_str (), (Name.size () + 1) * sizeof (CHAR16));
    if (gRT->GetNextVariableName (&Size, Buffer.data (), &Guid) != EFI_SUCCESS) {
      break;
    }

    // Cuts the name at its terminator; keeping all 256 characters would make the next copy overrun
    // the buffer.
    Name = Buffer.c_str ();
    if (CompareGuid (&Guid, &SHELL_ENV_VENDOR_GUID)) {
      Result.emplace_back (Name, *StoredVar (Name));
    }
  }

  return Result;
}

std::vector<std::pair<std::u16string, std::u16string> >
ShellVarsTest::CachedVars ()
{
  std::vector<std::pair<std::u16string, std::u16string> >  Result;

  for (LIST_LINK *Link = GetFirstNode (&mShellVarCache); !ListIsHead (&mShellVarCache, Link); Link = ListNext (&mShellVarCache, Link)) {
    SHELL_VAR_NODE  *Node = BASE_CR (Link, SHELL_VAR_NODE, Link);

    Result.emplace_back (Node->Key, Node->Value);
  }

  return Result;
}

} // namespace Kov::Test
