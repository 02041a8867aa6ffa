/** @file
  Printing with colour codes: the format is expanded first, then the codes
  left in the text switch the console attribute between the pieces.
**/

#include <Library/ShellPrintLib.h>

#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/ShellLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/SimpleTextOut.h>

namespace {

/// Bytes of each work buffer: the formatted text is at most 7,999
/// characters with its terminator.
constexpr UINTN  kPrintBufferSize = 16000;

/// The five codes.  The print engine would take them for directives, so
/// they are doubled before formatting to reach the walk as they were.
struct COLOUR_CODE {
  CHAR16          Letter;
  CONST CHAR16    *Code;
  CONST CHAR16    *Escaped;
  UINTN           Foreground;     // 0 for %N, which restores the start attribute
};

constexpr COLOUR_CODE  kColourCodes[] = {
  { u'N', u"%N", u"%%N", 0              },
  { u'E', u"%E", u"%%E", EFI_YELLOW     },
  { u'H', u"%H", u"%%H", EFI_WHITE      },
  { u'B', u"%B", u"%%B", EFI_LIGHTBLUE  },
  { u'V', u"%V", u"%%V", EFI_LIGHTGREEN },
};

/// Background bits of a text attribute (bit 7 is not a colour).
constexpr UINTN  kBackgroundMask = 0x70;

CONST COLOUR_CODE *
FindColourCode (
  IN CHAR16  Letter
  )
{
  for (CONST COLOUR_CODE &Entry : kColourCodes) {
    if (Entry.Letter == Letter) {
      return &Entry;
    }
  }

  return NULL;
}

/// Writes the text of Walk up to (not including) End, which must lie in
/// the caller's own buffer.
EFI_STATUS
WritePiece (
  IN CHAR16  *Walk,
  IN CHAR16  *End
  )
{
  CHAR16      Saved;
  EFI_STATUS  Status;

  Saved  = *End;
  *End   = u'\0';
  Status = WriteToStdOut (Walk);
  *End   = Saved;
  return Status;
}

/// Walks the formatted text, writing the pieces between the codes and
/// switching the attribute at each code.  Returns the first write error.
EFI_STATUS
WriteWithColourCodes (
  IN CHAR16  *Text,
  IN UINTN   StartAttribute
  )
{
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *ConOut;
  CHAR16                           *Walk;
  CHAR16                           *Percent;
  CONST COLOUR_CODE                *Code;
  EFI_STATUS                       Status;

  ConOut = gST->ConOut;
  Walk   = Text;

  for ( ; ;) {
    Percent = Walk;
    while (*Percent != u'\0' && *Percent != u'%') {
      Percent++;
    }

    if (*Percent == u'\0') {
      return WriteToStdOut (Walk);
    }

    //
    // "^%" stands for a literal '%'.  The caret is left out of the piece
    // rather than erased on the screen afterwards, so that a redirected
    // file receives the '%' alone as well.
    //
    if ((Percent != Text) && (Percent[-1] == u'^')) {
      Status = WritePiece (Walk, Percent - 1);
      if (!EFI_ERROR (Status)) {
        Status = WriteToStdOut (u"%");
      }

      Walk = Percent + 1;
    } else {
      Status = WritePiece (Walk, Percent);
      if (EFI_ERROR (Status)) {
        return Status;
      }

      Code = FindColourCode (Percent[1]);
      if (Code == NULL) {
        Status = WriteToStdOut (u"%");
        Walk   = Percent + 1;
      } else {
        ConOut->SetAttribute (
                  ConOut,
                  (Code->Foreground == 0) ? StartAttribute : ((StartAttribute & kBackgroundMask) | Code->Foreground)
                  );
        Walk = Percent + 2;
      }
    }

    if (EFI_ERROR (Status)) {
      return Status;
    }
  }
}

} // namespace

EFI_STATUS
PrintWithColorCodes (
  IN INT32         Column,
  IN INT32         Row,
  IN CONST CHAR16  *Format,
  IN VA_LIST       Marker
  )
{
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *ConOut;
  CHAR16                           *Buffers[2];
  CONST CHAR16                     *Source;
  UINTN                            Target;
  UINTN                            StartAttribute;
  EFI_STATUS                       Status;

  Buffers[0] = static_cast<CHAR16 *>(PoolAllocZeroed (kPrintBufferSize));
  Buffers[1] = static_cast<CHAR16 *>(PoolAllocZeroed (kPrintBufferSize));
  if ((Buffers[0] == NULL) || (Buffers[1] == NULL)) {
    for (CHAR16 *Buffer : Buffers) {
      if (Buffer != NULL) {
        PoolFree (Buffer);
      }
    }

    return EFI_OUT_OF_RESOURCES;
  }

  ConOut         = gST->ConOut;
  StartAttribute = static_cast<UINTN>(ConOut->Mode->Attribute);

  //
  // A caret before a code does not protect it here: "^%H" must reach the
  // walk as "^%H" (the literal '%' followed by an H), not as a directive
  // the print engine would swallow.  The copy refuses an empty source, and
  // an empty format (an empty message) has nothing to escape anyway.  The
  // copy takes pool memory of its own; running short there is reported
  // like a missing work buffer, while a format too long for the buffers is
  // the caller's fault.
  //
  Source = Format;
  Target = 0;
  if (Format[0] != u'\0') {
    for (CONST COLOUR_CODE &Entry : kColourCodes) {
      Status = TextSearchReplaceCopy (Source, Buffers[Target], kPrintBufferSize, Entry.Code, Entry.Escaped, FALSE);
      if (Status == EFI_OUT_OF_RESOURCES) {
        goto Done;
      }

      ASSERT_EFI_ERROR (Status);
      Source = Buffers[Target];
      Target = 1 - Target;
    }
  }

  WideFormatToBufferV (Buffers[Target], kPrintBufferSize, Source, Marker);

  if ((Column != SHELL_PRINT_AT_CURSOR) && (Row != SHELL_PRINT_AT_CURSOR)) {
    ConOut->SetCursorPosition (ConOut, static_cast<UINTN>(Column), static_cast<UINTN>(Row));
  }

  Status = WriteWithColourCodes (Buffers[Target], StartAttribute);
  ConOut->SetAttribute (ConOut, StartAttribute);

Done:
  PoolFree (Buffers[0]);
  PoolFree (Buffers[1]);
  return Status;
}

EFI_STATUS
PrintAtWithCodes (
  IN INT32         Column,
  IN INT32         Row,
  IN CONST CHAR16  *Format,
  ...
  )
{
  VA_LIST     Marker;
  EFI_STATUS  Status;

  if (Format == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  VA_START (Marker, Format);
  Status = PrintWithColorCodes (Column, Row, Format, Marker);
  VA_END (Marker);
  return Status;
}

EFI_STATUS
PrintHiiAt (
  IN INT32           Column,
  IN INT32           Row,
  IN CONST CHAR8     *Language OPTIONAL,
  IN EFI_STRING_ID   StringId,
  IN EFI_HII_HANDLE  HiiHandle,
  ...
  )
{
  VA_LIST     Marker;
  EFI_STRING  Format;
  EFI_STATUS  Status;

  Format = HiiFetchString (HiiHandle, StringId, Language);
  if (Format == NULL) {
    return EFI_DEVICE_ERROR;
  }

  VA_START (Marker, HiiHandle);
  Status = PrintWithColorCodes (Column, Row, Format, Marker);
  VA_END (Marker);
  PoolFree (Format);
  return Status;
}
