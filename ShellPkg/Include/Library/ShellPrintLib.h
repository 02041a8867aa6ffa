/** @file
  Colour-coded printing and console prompts of the shell library.

  Every text a command shows goes through PrintWithColorCodes: the format
  is expanded by the print engine first, and five codes left in the result
  then switch the console attribute between the pieces written:

    %N  the attribute that was current when the print started
    %E  yellow        %H  white        %B  light blue        %V  light green

  The colours keep the background of the starting attribute.  "^%" prints
  a literal '%'.  The text goes to the running command's standard output
  (which may be a file); the attribute changes always go to the console.

  The prompts read single keys (or a line) from the console input and give
  up with EFI_ABORTED when the user breaks execution.
**/

#ifndef SHELL_PRINT_LIB_H_
#define SHELL_PRINT_LIB_H_

#include <Uefi.h>

#include <Uefi/HiiPackage.h>

/// The questions PromptForAnswer asks.  The numbers are what callers pass.
enum SHELL_PROMPT_KIND : UINT32 {
  ShellPromptYesNo            = 0,
  ShellPromptYesNoCancel      = 1,
  ShellPromptFreeForm         = 2,
  ShellPromptQuitContinue     = 3,
  ShellPromptYesNoAllCancel   = 4,
  ShellPromptEnterToContinue  = 5
};

/// The answer record (a UINT32 in pool memory) that every prompt but the
/// free-form one hands to its caller.
enum SHELL_PROMPT_ANSWER : UINT32 {
  ShellAnswerYes      = 0,
  ShellAnswerNo       = 1,
  ShellAnswerCancel   = 2,
  ShellAnswerQuit     = 3,
  ShellAnswerContinue = 4,
  ShellAnswerAll      = 5,
  ShellAnswerNone     = 6
};

static_assert (sizeof (SHELL_PROMPT_ANSWER) == sizeof (UINT32), "the answer record is a UINT32");

/// Column and Row of -1 print at the cursor.
#define SHELL_PRINT_AT_CURSOR  (-1)

/// Formats Format with Marker and prints the result with its colour codes
/// interpreted, at (Column, Row) when both are not -1.  Returns the status
/// of the last console operation, or EFI_OUT_OF_RESOURCES.
EFI_STATUS
PrintWithColorCodes (
  IN INT32         Column,
  IN INT32         Row,
  IN CONST CHAR16  *Format,
  IN VA_LIST       Marker
  );

/// As PrintWithColorCodes; EFI_INVALID_PARAMETER for a null Format.
EFI_STATUS
PrintAtWithCodes (
  IN INT32         Column,
  IN INT32         Row,
  IN CONST CHAR16  *Format,
  ...
  );

/// Prints string StringId of the package list HiiHandle (in Language, or
/// the best language when null) as PrintWithColorCodes does.
/// EFI_DEVICE_ERROR, with nothing printed, when the string cannot be read.
EFI_STATUS
PrintHiiAt (
  IN INT32           Column,
  IN INT32           Row,
  IN CONST CHAR8     *Language OPTIONAL,
  IN EFI_STRING_ID   StringId,
  IN EFI_HII_HANDLE  HiiHandle,
  ...
  );

/// Writes Text (without its NUL) to the running command's standard output.
EFI_STATUS
WriteToStdOut (
  IN CONST CHAR16  *Text
  );

/// Asks a question of kind Type after printing Prompt (when given).  For
/// ShellPromptFreeForm *Response receives the typed line as a new pool
/// string (null when nothing was typed); for every other kind a new pool
/// SHELL_PROMPT_ANSWER.  The caller frees it.  With a null Response the
/// answer is discarded.  EFI_ABORTED when execution was broken (the record
/// then holds ShellAnswerNone and is handed over all the same).
EFI_STATUS
PromptForAnswer (
  IN  SHELL_PROMPT_KIND  Type,
  IN  CONST CHAR16       *Prompt OPTIONAL,
  OUT VOID               **Response OPTIONAL
  );

/// PromptForAnswer with the prompt text fetched from HII in the best
/// language.
EFI_STATUS
PromptForAnswerHii (
  IN  SHELL_PROMPT_KIND  Type,
  IN  EFI_STRING_ID      StringId,
  IN  EFI_HII_HANDLE     HiiHandle,
  OUT VOID               **Response OPTIONAL
  );

#endif // SHELL_PRINT_LIB_H_
