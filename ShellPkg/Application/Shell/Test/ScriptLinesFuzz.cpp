/** @file
  Arbitrary bytes as a script file: read into lines (ASCII, or UCS-2 behind
  the byte-order mark), and every stored line prepared to run with a set of
  arguments.  Beyond memory safety it checks that line numbers rise, that
  no stored line is empty or a comment, and that a prepared text either
  fits the runner's buffer or is refused.
**/

#include "ScriptFileFixture.h"

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "../ScriptRunner.h"

namespace {

constexpr size_t  kMaximumInput = 32 * 1024;

void
Require (
  bool  Condition
  )
{
  if (!Condition) {
    __builtin_trap ();
  }
}

//
// The pool is all the libraries ask of the boot services here.
//
EFI_STATUS EFIAPI
FuzzAllocatePool (
  EFI_MEMORY_TYPE  PoolType,
  UINTN            Size,
  VOID             **Buffer
  )
{
  *Buffer = std::malloc ((Size == 0) ? 1 : Size);
  return (*Buffer == nullptr) ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

EFI_STATUS EFIAPI
FuzzFreePool (
  VOID  *Buffer
  )
{
  std::free (Buffer);
  return EFI_SUCCESS;
}

EFI_BOOT_SERVICES *
FuzzBootServices ()
{
  static EFI_BOOT_SERVICES  Services {};

  Services.AllocatePool = FuzzAllocatePool;
  Services.FreePool     = FuzzFreePool;
  return &Services;
}

CHAR16 *
PoolText (
  const CHAR16  *Text
  )
{
  return static_cast<CHAR16 *>(PoolAllocCopy (StrSize (Text), Text));
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput (
  const uint8_t  *Data,
  size_t         Size
  )
{
  if (Size > kMaximumInput) {
    return 0;
  }

  gBS = FuzzBootServices ();

  Kov::Test::ScriptFileShell   Shell;
  Kov::Test::MemoryScriptFile  File (std::string_view (reinterpret_cast<const char *>(Data), Size));
  SHELL_SCRIPT_RECORD          Script {};
  CHAR16                       *Arguments[3] = { PoolText (u"fs0:\\s.nsh"), PoolText (u"a"), PoolText (u"\"b c\"") };

  Script.Argv = Arguments;
  Script.Argc = 3;
  ListInit (&Script.Lines);
  ListInit (&Script.LoopVariables);

  Require (ScriptReadLines (File.Handle (), &Script.Lines) == EFI_SUCCESS);

  std::vector<CHAR16>  Buffer (SCRIPT_LINE_BUFFER_SIZE / sizeof (CHAR16));
  std::vector<CHAR16>  Scratch (SCRIPT_LINE_BUFFER_SIZE / sizeof (CHAR16));
  UINTN                LastNumber = 0;

  for (LIST_LINK *Link = GetFirstNode (&Script.Lines); !ListIsHead (&Script.Lines, Link); Link = ListNext (&Script.Lines, Link)) {
    SHELL_SCRIPT_LINE  *Line  = BASE_CR (Link, SHELL_SCRIPT_LINE, Link);
    CHAR16             *Start = nullptr;

    Require (Line->LineNumber > LastNumber);
    Require ((Line->Text[0] != u'\0') && (Line->Text[0] != u'#'));
    LastNumber = Line->LineNumber;

    EFI_STATUS  Status = ScriptPrepareLine (Line->Text, &Script, Buffer.data (), Scratch.data (), SCRIPT_LINE_BUFFER_SIZE, &Start);

    Require ((Status == EFI_SUCCESS) || (Status == EFI_BUFFER_TOO_SMALL));
    if (Status == EFI_SUCCESS) {
      Require ((Start >= Buffer.data ()) && (StrSize (Start) <= SCRIPT_LINE_BUFFER_SIZE));
      Require (*Start != u' ');
    }
  }

  while (!IsListEmpty (&Script.Lines)) {
    SHELL_SCRIPT_LINE  *Line = BASE_CR (GetFirstNode (&Script.Lines), SHELL_SCRIPT_LINE, Link);

    ListUnlink (&Line->Link);
    PoolFree (Line->Text);
    PoolFree (Line);
  }

  for (CHAR16 *Argument : Arguments) {
    PoolFree (Argument);
  }

  return 0;
}
