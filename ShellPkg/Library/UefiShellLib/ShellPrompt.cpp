/** @file
  Console prompts: yes/no and similar questions answered by one key, a
  free-form line, and "press Enter".
**/

#include <Library/ShellPrintLib.h>

#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/SimpleTextIn.h>

namespace {

/// The keys that answer a question; a letter matches in either case.
struct PROMPT_CHOICE {
  SHELL_PROMPT_KIND      Kind;
  CHAR16                 Key;
  SHELL_PROMPT_ANSWER    Answer;
};

constexpr PROMPT_CHOICE  kPromptChoices[] = {
  { ShellPromptYesNo,           u'Y',                 ShellAnswerYes      },
  { ShellPromptYesNo,           u'N',                 ShellAnswerNo       },
  { ShellPromptYesNoCancel,     u'Y',                 ShellAnswerYes      },
  { ShellPromptYesNoCancel,     u'N',                 ShellAnswerNo       },
  { ShellPromptYesNoCancel,     u'C',                 ShellAnswerCancel   },
  { ShellPromptYesNoAllCancel,  u'Y',                 ShellAnswerYes      },
  { ShellPromptYesNoAllCancel,  u'N',                 ShellAnswerNo       },
  { ShellPromptYesNoAllCancel,  u'A',                 ShellAnswerAll      },
  { ShellPromptYesNoAllCancel,  u'C',                 ShellAnswerCancel   },
  { ShellPromptEnterToContinue, CHAR_CARRIAGE_RETURN, ShellAnswerContinue },
};

/// The answer that Key gives to a question of kind Kind, or
/// ShellAnswerNone when the key answers nothing.
SHELL_PROMPT_ANSWER
AnswerOfKey (
  IN SHELL_PROMPT_KIND  Kind,
  IN CHAR16             Key
  )
{
  CHAR16  Upper;

  Upper = ((Key >= u'a') && (Key <= u'z')) ? static_cast<CHAR16>(Key - (u'a' - u'A')) : Key;
  for (CONST PROMPT_CHOICE &Choice : kPromptChoices) {
    if ((Choice.Kind == Kind) && (Choice.Key == Upper)) {
      return Choice.Answer;
    }
  }

  return ShellAnswerNone;
}

/// Waits for one key and reads it.  With BreakAware a pending execution
/// break ends the wait first with EFI_ABORTED.
EFI_STATUS
ReadPromptKey (
  IN  BOOLEAN        BreakAware,
  OUT EFI_INPUT_KEY  *Key
  )
{
  UINTN  EventIndex;

  if (BreakAware && LibExecutionBreakPending ()) {
    return EFI_ABORTED;
  }

  gBS->WaitForEvent (1, &gST->ConIn->WaitForKey, &EventIndex);
  return gST->ConIn->ReadKeyStroke (gST->ConIn, Key);
}

VOID
EchoKey (
  IN CHAR16  Character
  )
{
  PrintAtWithCodes (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, u"%c", Character);
}

/// The free-form line: every key up to a carriage return.  *Line receives
/// what was typed (null when nothing), also when the wait was broken.
EFI_STATUS
ReadFreeFormLine (
  OUT CHAR16  **Line
  )
{
  EFI_INPUT_KEY  Key;
  CHAR16         Typed[2];
  CHAR16         *Buffer;
  UINTN          Size;
  EFI_STATUS     Status;

  Buffer = NULL;
  Size   = 0;
  for ( ; ;) {
    Status = ReadPromptKey (TRUE, &Key);
    if (EFI_ERROR (Status)) {
      break;
    }

    EchoKey (Key.UnicodeChar);
    if (Key.UnicodeChar == CHAR_CARRIAGE_RETURN) {
      break;
    }

    ASSERT ((Buffer == NULL && Size == 0) || (Buffer != NULL));
    Typed[0] = Key.UnicodeChar;
    Typed[1] = u'\0';
    if (GrowAppend (&Buffer, &Size, Typed, 1) == NULL) {
      //
      // A failed growth leaves the line as it was; a cut line would be
      // taken for what the user typed, so none is handed over.
      //
      if (Buffer != NULL) {
        PoolFree (Buffer);
        Buffer = NULL;
      }

      Status = EFI_OUT_OF_RESOURCES;
      break;
    }
  }

  *Line = Buffer;
  return Status;
}

/// The questions answered by one key.  *Answer is left at ShellAnswerNone
/// when the wait ends without an answer.
EFI_STATUS
ReadAnswer (
  IN  SHELL_PROMPT_KIND    Type,
  OUT SHELL_PROMPT_ANSWER  *Answer
  )
{
  EFI_INPUT_KEY  Key;
  EFI_STATUS     Status;

  //
  // Quit/continue is the page-break question: any key goes on, and it
  // must not be cut short by the break that its own 'Q' may raise.
  //
  if (Type == ShellPromptQuitContinue) {
    Status = ReadPromptKey (FALSE, &Key);
    if (!EFI_ERROR (Status)) {
      EchoKey (Key.UnicodeChar);
      *Answer = ((Key.UnicodeChar == u'Q') || (Key.UnicodeChar == u'q')) ? ShellAnswerQuit : ShellAnswerContinue;
    }

    return Status;
  }

  for ( ; ;) {
    Status = ReadPromptKey (TRUE, &Key);
    if (EFI_ERROR (Status)) {
      return Status;
    }

    if ((Type != ShellPromptYesNoAllCancel) || ((Key.UnicodeChar >= 32) && (Key.UnicodeChar <= 127))) {
      EchoKey (Key.UnicodeChar);
    }

    *Answer = AnswerOfKey (Type, Key.UnicodeChar);
    if (*Answer != ShellAnswerNone) {
      return EFI_SUCCESS;
    }
  }
}

} // namespace

EFI_STATUS
PromptForAnswer (
  IN  SHELL_PROMPT_KIND  Type,
  IN  CONST CHAR16       *Prompt OPTIONAL,
  OUT VOID               **Response OPTIONAL
  )
{
  SHELL_PROMPT_ANSWER  *Answer;
  CHAR16               *Line;
  EFI_STATUS           Status;

  Answer = NULL;
  if (Type != ShellPromptFreeForm) {
    Answer = static_cast<SHELL_PROMPT_ANSWER *>(PoolAllocZeroed (sizeof (*Answer)));
    if (Answer == NULL) {
      if (Response != NULL) {
        *Response = NULL;
      }

      Status = EFI_OUT_OF_RESOURCES;
      goto Done;
    }

    *Answer = ShellAnswerNone;
  }

  if (Prompt != NULL) {
    PrintAtWithCodes (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, u"%s", Prompt);
  }

  if (Type == ShellPromptFreeForm) {
    Status = ReadFreeFormLine (&Line);
    if (Response != NULL) {
      *Response = Line;
    } else if (Line != NULL) {
      PoolFree (Line);
    }

    goto Done;
  }

  Status = ReadAnswer (Type, Answer);
  if (Response != NULL) {
    *Response = Answer;
  } else {
    PoolFree (Answer);
  }

Done:
  PrintAtWithCodes (SHELL_PRINT_AT_CURSOR, SHELL_PRINT_AT_CURSOR, u"\r\n");
  return Status;
}

EFI_STATUS
PromptForAnswerHii (
  IN  SHELL_PROMPT_KIND  Type,
  IN  EFI_STRING_ID      StringId,
  IN  EFI_HII_HANDLE     HiiHandle,
  OUT VOID               **Response OPTIONAL
  )
{
  EFI_STRING  Prompt;
  EFI_STATUS  Status;

  Prompt = HiiFetchString (HiiHandle, StringId, NULL);
  Status = PromptForAnswer (Type, Prompt, Response);
  if (Prompt != NULL) {
    PoolFree (Prompt);
  }

  return Status;
}
