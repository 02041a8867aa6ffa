/** @file
  The shell's start-up options: the option flags, the countdown delay, and
  the file to run with the options passed on to it.
**/

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>

#include "ShellStartup.h"

namespace {

struct STARTUP_OPTION {
  CONST CHAR16    *Name;
  UINT16          Bit;
};

/// Compared in this order, whole and without regard to case.
constexpr STARTUP_OPTION  kStartupOptions[] = {
  { u"-startup",      SHELL_OPTION_STARTUP      },
  { u"-nostartup",    SHELL_OPTION_NOSTARTUP    },
  { u"-noconsoleout", SHELL_OPTION_NOCONSOLEOUT },
  { u"-noconsolein",  SHELL_OPTION_NOCONSOLEIN  },
  { u"-nointerrupt",  SHELL_OPTION_NOINTERRUPT  },
  { u"-nomap",        SHELL_OPTION_NOMAP        },
  { u"-noversion",    SHELL_OPTION_NOVERSION    },
  { u"-nonest",       SHELL_OPTION_NONEST       },
  { u"-delay",        SHELL_OPTION_DELAY        },
  { u"-exit",         SHELL_OPTION_EXIT         },
};

constexpr UINT16  kAllOptionBits = 0x03FF;
constexpr UINTN   kDefaultDelay  = 5;

} // namespace

/// The bit of the option Argument names, or 0 when it names none.
static UINT16
StartupOptionBit (
  IN CONST CHAR16  *Argument
  )
{
  for (const STARTUP_OPTION &Option : kStartupOptions) {
    if (CommandLibNameCompare (Argument, Option.Name) == 0) {
      return Option.Bit;
    }
  }

  return 0;
}

/// Appends Argument to the pool string *Text (of *Size bytes), in double
/// quotes when it holds a blank, after Separator when *Text is not empty.
/// EFI_OUT_OF_RESOURCES, with *Text freed and null.
static EFI_STATUS
AppendArgument (
  IN OUT CHAR16        **Text,
  IN OUT UINTN         *Size,
  IN     CONST CHAR16  *Argument
  )
{
  BOOLEAN  Quote;

  Quote = (BOOLEAN)(StrStr (Argument, u" ") != NULL);
  if (((*Text != NULL) && (GrowAppend (Text, Size, u" ", 0) == NULL)) ||
      (Quote && (GrowAppend (Text, Size, u"\"", 0) == NULL)) ||
      (GrowAppend (Text, Size, Argument, 0) == NULL) ||
      (Quote && (GrowAppend (Text, Size, u"\"", 0) == NULL)))
  {
    if (*Text != NULL) {
      PoolFree (*Text);
    }

    *Text = NULL;
    *Size = 0;
    return EFI_OUT_OF_RESOURCES;
  }

  return EFI_SUCCESS;
}

/// Takes Argv[Index] as the file to run and every later argument as its
/// options.
static EFI_STATUS
TakeFileAndOptions (
  IN     CONST CHAR16 *CONST  *Argv,
  IN     UINTN                Argc,
  IN     UINTN                Index,
  IN OUT SHELL_INIT_SETTINGS  *Settings
  )
{
  EFI_STATUS  Status;
  UINTN       NameSize;
  UINTN       OptionsSize;

  NameSize    = 0;
  OptionsSize = 0;
  Status      = AppendArgument (&Settings->FileName, &NameSize, Argv[Index]);
  for (Index++; !EFI_ERROR (Status) && (Index < Argc); Index++) {
    Status = AppendArgument (&Settings->FileOptions, &OptionsSize, Argv[Index]);
  }

  Settings->Options |= SHELL_OPTION_NOSTARTUP;
  return Status;
}

EFI_STATUS
ParseStartupOptions (
  IN  CONST CHAR16 *CONST  *Argv,
  IN  UINTN                Argc,
  OUT SHELL_INIT_SETTINGS  *Settings,
  OUT CONST CHAR16         **BadArgument
  )
{
  EFI_STATUS    Status;
  CONST CHAR16  *Argument;
  CONST CHAR16  *DelayText;
  UINT64        Delay;
  UINT16        Bit;

  Settings->Options    &= static_cast<UINT16>(~kAllOptionBits);
  Settings->Delay       = kDefaultDelay;
  Settings->FileName    = NULL;
  Settings->FileOptions = NULL;
  *BadArgument          = NULL;
  Status                = EFI_SUCCESS;

  for (UINTN Index = 0; Index < Argc; Index++) {
    Argument = Argv[Index];
    Bit      = StartupOptionBit (Argument);
    if (Bit != 0) {
      Settings->Options |= Bit;
      if ((Bit == SHELL_OPTION_DELAY) && (Index + 1 < Argc)) {
        DelayText = Argv[Index + 1];
        if (*DelayText == u':') {
          DelayText++;
        }

        if (!EFI_ERROR (TextToUint64 (DelayText, &Delay, FALSE, FALSE))) {
          Settings->Delay = (UINTN)Delay;
          Index++;
        }
      }

      continue;
    }

    if (Argument[0] == u'-') {
      *BadArgument = Argument;
      Status       = EFI_INVALID_PARAMETER;
      break;
    }

    if (Index != 0) {
      Status = TakeFileAndOptions (Argv, Argc, Index, Settings);
      break;
    }
  }

  if (EFI_ERROR (Status)) {
    FreeStartupOptions (Settings);
    return Status;
  }

  //
  // Without the break key there is no way to skip the start-up script, so
  // there is no countdown to wait for either.
  //
  if ((Settings->Options & SHELL_OPTION_NOINTERRUPT) != 0) {
    Settings->Delay = 0;
  }

  return EFI_SUCCESS;
}

VOID
FreeStartupOptions (
  IN OUT SHELL_INIT_SETTINGS  *Settings
  )
{
  if (Settings->FileName != NULL) {
    PoolFree (Settings->FileName);
    Settings->FileName = NULL;
  }

  if (Settings->FileOptions != NULL) {
    PoolFree (Settings->FileOptions);
    Settings->FileOptions = NULL;
  }
}
