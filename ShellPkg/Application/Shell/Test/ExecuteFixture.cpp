/** @file
  The small shell protocol of the command-line execution tests.
**/

#include "ExecuteFixture.h"

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/ShellLib.h>

#include "../CommandLineExecution.h"
#include "../Shell.h"

namespace Kov::Test {

namespace {

// A minimal shell protocol answers variable and alias lookups from the maps of the current
// ExecuteShell and finds no files. Its members get no object of their own, so they reach it
// through this pointer, which the constructor sets and the destructor clears; one object may
// therefore live at a time. While it lives, both global protocol pointers lead to it, and Expand
// runs a line through the real expansion against its maps.
ExecuteShell  *mCurrentExecuteShell = nullptr;

CONST CHAR16 *
EFIAPI
ExecuteGetEnv (
  IN CONST CHAR16  *Name
  )
{
  ExecuteShell  &Shell = ExecuteShell::Current ();

  // A null name asks for the list of names, each terminated, with one more NUL at the end: "a" and
  // "bc" give a, NUL, b, c, NUL, NUL. The list lives in the object and lasts until the next such
  // call.
  if (Name == nullptr) {
    Shell.NameList.clear ();
    for (const auto &Entry : Shell.Variables) {
      Shell.NameList += Entry.first;
      Shell.NameList.push_back (u'\0');
    }

    Shell.NameList.push_back (u'\0');
    return Shell.NameList.c_str ();
  }

  auto  Found = Shell.Variables.find (Name);

  // The result points into the map and stays valid only while that entry is unchanged.
  return (Found == Shell.Variables.end ()) ? nullptr : Found->second.c_str ();
}

CONST CHAR16 *
EFIAPI
ExecuteGetAlias (
  IN  CONST CHAR16  *Alias,
  OUT BOOLEAN       *Volatile
  )
{
  ExecuteShell  &Shell = ExecuteShell::Current ();

  if (Alias == nullptr) {
    return nullptr;
  }

  auto  Found = Shell.Aliases.find (Alias);

  return (Found == Shell.Aliases.end ()) ? nullptr : Found->second.c_str ();
}

EFI_STATUS
EFIAPI
ExecuteOpenFileByName (
  IN  CONST CHAR16       *FileName,
  OUT SHELL_FILE_HANDLE  *FileHandle,
  IN  UINT64             OpenMode
  )
{
  *FileHandle = nullptr;
  return EFI_NOT_FOUND;
}

CHAR16 *
PoolCopy (
  const std::u16string  &Text
  )
{
  // The added 1 copies the terminator too. The caller owns the buffer.
  return static_cast<CHAR16 *>(PoolAllocCopy ((Text.size () + 1) * sizeof (CHAR16), Text.c_str ()));
}

} // namespace

ExecuteShell::ExecuteShell ()
{
  Protocol.GetEnv         = ExecuteGetEnv;
  Protocol.GetAlias       = ExecuteGetAlias;
  Protocol.OpenFileByName = ExecuteOpenFileByName;
  // Both old pointers must be saved before they are replaced below, or the destructor could not
  // put them back.
  mSavedShell             = ShellInfoObject.NewEfiShellProtocol;
  mSavedLibraryShell      = gEfiShellProtocol;
  mCurrentExecuteShell    = this;
  ShellInfoObject.NewEfiShellProtocol = &Protocol;
  gEfiShellProtocol                   = &Protocol;
}

ExecuteShell::~ExecuteShell ()
{
  PopScript ();
  ShellInfoObject.NewEfiShellProtocol = mSavedShell;
  gEfiShellProtocol                   = mSavedLibraryShell;
  mCurrentExecuteShell                = nullptr;
}

ExecuteShell &
ExecuteShell::Current ()
{
  return *mCurrentExecuteShell;
}

std::u16string
ExecuteShell::Expand (
  const std::u16string  &Line
  )
{
  CHAR16          *Text;
  EFI_STATUS      Status;
  std::u16string  Result;
  CHAR16          StatusText[40];

  Text = PoolCopy (Line);
  if (Text == nullptr) {
    return u"error no memory";
  }

  // The expansion may exchange the buffer, so it takes the address, and what is read and freed
  // afterwards is the pointer it leaves.
  Status = ExpandCommandLine (&Text);
  if (EFI_ERROR (Status)) {
    // A failure becomes text such as "error " and the status name, so a test compares one string
    // in either case.
    WideFormatToBuffer (StatusText, sizeof (StatusText), u"error %r", Status);
    return StatusText;
  }

  Result = Text;
  PoolFree (Text);
  return Result;
}

void
ExecuteShell::PushScriptWithLoopVariable (
  const std::u16string  &Name,
  const std::u16string  &Value
  )
{
  SHELL_SCRIPT_RECORD  *Script;
  SHELL_ALIAS_RECORD   *Variable;

  // Drops an earlier script first, so that the object has at most one pushed.
  PopScript ();
  // Records and strings come from the pool because popping the script releases them; nothing here
  // frees them.
  Script   = static_cast<SHELL_SCRIPT_RECORD *>(PoolAllocZeroed (sizeof (SHELL_SCRIPT_RECORD)));
  Variable = static_cast<SHELL_ALIAS_RECORD *>(PoolAllocZeroed (sizeof (SHELL_ALIAS_RECORD)));
  // Both list heads must be set up before the variable is linked in, since a zeroed head is not an
  // empty list.
  ListInit (&Script->Lines);
  ListInit (&Script->LoopVariables);
  Script->ScriptName      = PoolCopy (u"t.nsh");
  Variable->Alias         = PoolCopy (Name);
  Variable->CommandString = PoolCopy (Value);
  ListPushBack (&Script->LoopVariables, &Variable->Link);
  PushOrPopScript (Script);
  mScriptPushed = true;
}

void
ExecuteShell::PopScript ()
{
  // The flag makes a second call harmless and keeps the destructor from popping a script that this
  // object did not push.
  if (mScriptPushed) {
    PushOrPopScript (nullptr);
    mScriptPushed = false;
  }
}

} // namespace Kov::Test
