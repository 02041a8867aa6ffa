/** @file
  The exit request that ends a script or the shell, and the echo flag of
  scripts.
**/

#include "UefiShellCommandLibInternal.h"

static BOOLEAN  mExitRequested  = FALSE;
static UINT64   mExitCode       = 0;
static BOOLEAN  mExitScriptOnly = FALSE;
static BOOLEAN  mEchoOn         = TRUE;

//
// What the script that ended last reports to the command line that ran
// it: the code of the "exit /b" that ended it, or 0 when it ran to its end.
//
static UINT64   mScriptExitCode    = 0;
static BOOLEAN  mScriptEndedByExit = FALSE;

VOID
RequestExit (
  IN BOOLEAN  ScriptOnly,
  IN UINT64   ErrorCode
  )
{
  mExitCode       = ErrorCode;
  mExitScriptOnly = mExitRequested ? FALSE : ScriptOnly;
  mExitRequested  = (BOOLEAN) !mExitRequested;
}

BOOLEAN
IsExitPending (
  VOID
  )
{
  return mExitRequested;
}

UINT64
GetExitCode (
  VOID
  )
{
  return mExitCode;
}

BOOLEAN
IsExitScriptOnly (
  VOID
  )
{
  return mExitScriptOnly;
}

VOID
EndScriptOnlyExit (
  VOID
  )
{
  mScriptExitCode    = mExitCode;
  mScriptEndedByExit = TRUE;
  mExitRequested     = FALSE;
  mExitScriptOnly    = FALSE;
  mExitCode          = 0;
}

VOID
ScriptEnded (
  VOID
  )
{
  if (!mScriptEndedByExit) {
    mScriptExitCode = 0;
  }

  mScriptEndedByExit = FALSE;
}

UINT64
ScriptCommandStatus (
  VOID
  )
{
  return mExitRequested ? mExitCode : mScriptExitCode;
}

BOOLEAN
IsEchoOn (
  VOID
  )
{
  return mEchoOn;
}

VOID
SetEchoOn (
  IN BOOLEAN  State
  )
{
  mEchoOn = State;
}

#if defined (VORL_HOST_BUILD)
VOID
ResetExitAndEchoState (
  VOID
  )
{
  mExitRequested  = FALSE;
  mExitCode       = 0;
  mExitScriptOnly = FALSE;
  mEchoOn         = TRUE;
}

#endif
