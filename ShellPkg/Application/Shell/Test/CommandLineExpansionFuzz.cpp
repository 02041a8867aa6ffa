/** @file
  Fuzz target for the expansion of command lines, which reads whatever a
  user types, a script holds or another image passes: aliases, variable
  references, the removal of unknown references, the "^%" escape and the
  help request.

  The input bytes are taken as little-endian CHAR16 characters, copied into
  a pool string and terminated.  A few shell variables (one whose value
  holds references to another, one with a long name), an alias and a
  script loop variable are defined.  Pool memory comes from the shared
  heap-backed boot services table that counts live buffers.  The
  expanded line then goes through what reads it next: the pipe test, the
  classification of its first word and the redirection scan.  Beyond not
  crashing and not reaching an assertion, the target checks that the
  result is a terminated string, that expansion never fails for a lack of
  room, that the scan cuts the line within it and names no empty target,
  and that nothing is left allocated.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/UnicodeCollation.h>

#include <HostUnicodeCollation.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../CommandLineExecution.h"
#include "ExecuteFixture.h"
#include "FuzzSupport.h"

namespace {

constexpr size_t  kMaximumInputBytes = 4096;

[[noreturn]] void
Fail (
  const char  *Text
  )
{
  std::fprintf (stderr, "%s\n", Text);
  std::abort ();
}

EFI_RUNTIME_SERVICES  mRuntimeServices;

/// The one handle of the platform, which carries the collation protocol.
EFI_HANDLE  mCollationHandle = &mCollationHandle;

Kov::Host::UnicodeCollation &
Collation ()
{
  static Kov::Host::UnicodeCollation  Instance;

  return Instance;
}

/// Only the collation protocol is found; no handle carries a dynamic
/// command.
EFI_STATUS
EFIAPI
LocateCollationHandle (
  EFI_LOCATE_SEARCH_TYPE  SearchType,
  CONST EFI_GUID          *Protocol,
  VOID                    *SearchKey,
  UINTN                   *NoHandles,
  EFI_HANDLE              **Buffer
  )
{
  *NoHandles = 0;
  *Buffer    = nullptr;
  if (!CompareGuid (Protocol, &gEfiUnicodeCollation2ProtocolGuid)) {
    return EFI_NOT_FOUND;
  }

  *Buffer = static_cast<EFI_HANDLE *>(PoolAlloc (sizeof (EFI_HANDLE)));
  if (*Buffer == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }

  (*Buffer)[0] = mCollationHandle;
  *NoHandles   = 1;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
OpenCollation (
  EFI_HANDLE      Handle,
  CONST EFI_GUID  *Protocol,
  VOID            **Interface,
  EFI_HANDLE      AgentHandle,
  EFI_HANDLE      ControllerHandle,
  UINT32          Attributes
  )
{
  if ((Handle != mCollationHandle) || !CompareGuid (Protocol, &gEfiUnicodeCollation2ProtocolGuid)) {
    return EFI_UNSUPPORTED;
  }

  *Interface = &Collation ().Version2;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
NoVariables (
  CONST CHAR16    *VariableName,
  CONST EFI_GUID  *VendorGuid,
  UINT32          *Attributes,
  UINTN           *DataSize,
  VOID            *Data
  )
{
  return EFI_NOT_FOUND;
}

/// The redirection scan of Line; aborts when it cuts outside the line or
/// names an empty target.
VOID
CheckRedirectionScan (
  CONST CHAR16  *Line
  )
{
  SHELL_REDIRECTION  Redirection;

  if (!EFI_ERROR (RedirectionScan (Line, &Redirection))) {
    if (Redirection.CutOffset > StrLen (Line)) {
      Fail ("the scan cuts the line outside it");
    }

    for (const SHELL_REDIRECT_TARGET *Target : { &Redirection.In, &Redirection.Out, &Redirection.Err }) {
      if (((Target->FileName != nullptr) && (Target->FileName[0] == u'\0')) ||
          ((Target->VarName != nullptr) && (Target->VarName[0] == u'\0')))
      {
        Fail ("the scan names an empty target");
      }
    }
  }

  RedirectionFree (&Redirection);
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput (
  const uint8_t  *Data,
  size_t         Size
  )
{
  Kov::Test::FuzzHeapPoolInstall ();
  Kov::Test::gFuzzBootServices.LocateHandleBuffer = LocateCollationHandle;
  Kov::Test::gFuzzBootServices.OpenProtocol       = OpenCollation;
  mRuntimeServices.GetVariable     = NoVariables;
  gRT                              = &mRuntimeServices;
  if (EFI_ERROR (PickCollationForLanguage ())) {
    Fail ("no collation");
  }

  if (Size > kMaximumInputBytes) {
    Size = kMaximumInputBytes;
  }

  {
    Kov::Test::ExecuteShell  Shell;

    Shell.Variables = {
      { u"a",                       u"%b%^%b%%c%" },
      { u"b",                       u"0123456789abcdef" },
      { u"path",                    u"fs0:\\efi\\tools\\;fs0:\\" },
      { u"a_rather_long_name_0123", u"x" },
    };
    Shell.Aliases = {
      { u"dir", u"ls -b" },
      { u"x",   u"%a% | %b%" },
    };
    Shell.PushScriptWithLoopVariable (u"%i", u"\"%a%\"");

    CHAR16  *Line = static_cast<CHAR16 *>(PoolAllocZeroed ((Size / sizeof (CHAR16) + 1) * sizeof (CHAR16)));

    if (Line == nullptr) {
      Fail ("no memory for the input");
    }

    std::memcpy (Line, Data, Size & ~(size_t)1);
    EFI_STATUS  Status = ExpandCommandLine (&Line);

    if (EFI_ERROR (Status)) {
      Fail ("expansion failed");
    }

    if (StrnLenS (Line, 1000001) > 1000000) {
      Fail ("the result is no terminated string");
    }

    SHELL_COMMAND_TYPE  Type;
    CHAR16              *Word = CommandWordOf (Line, &Type);

    if (Word == nullptr) {
      Fail ("no memory for the first word");
    }

    PoolFree (Word);
    LineHasUnquotedPipe (Line);
    CheckRedirectionScan (Line);
    PoolFree (Line);
  }

  if (Kov::Test::gFuzzLiveBuffers != 0) {
    Fail ("pool buffers are left allocated");
  }

  return 0;
}
