/** @file
  Colour-code expansion, cursor placement, write errors and HII messages.
**/

#include "ShellConsoleFixture.h"

#include "../ShellLibInternal.h"

#include <Hii/StringPackageBuilder.h>

namespace Kov::Test {
namespace {

// Prints through the library against a fake console and compares the whole output with one
// expected string, in which attribute changes and cursor moves stand between the pieces of text.
// The fixture binds a fake shell before each test, but Transcript and the console mode last for a
// whole test, so loops over cases reset what they compare. One test swaps that shell for the older
// interface, whose writes reach a file stub and not Transcript. The last one registers the two
// string packages and prints the same message in both languages.
inline constexpr EFI_GUID  kTestPackageListGuid = {
  0x2B9F6C11, 0x7D4E, 0x4A35, { 0x8C, 0x0E, 0x61, 0xF2, 0x93, 0x5A, 0x1D, 0xC7 }
};

// Both languages use the same ids, so one id finds the same message in either package. A new id
// needs an entry in both tables.
enum : EFI_STRING_ID { STR_LANGUAGE = 1, STR_UNKNOWN_FLAG, STR_OVERWRITE };

inline constexpr KOV_STRING_DEFINITION  kEnglishStrings[] = {
  { STR_LANGUAGE,     u"English"                                },
  { STR_UNKNOWN_FLAG, u"%H%s%N: Unknown flag - '%H%s%N'\r\n"   },
  { STR_OVERWRITE,    u"Overwrite %s? "                         },
};

inline constexpr KOV_STRING_DEFINITION  kFrenchStrings[] = {
  { STR_LANGUAGE,     u"Francais"                               },
  { STR_UNKNOWN_FLAG, u"%H%s%N : option inconnue - '%H%s%N'\r\n" },
  { STR_OVERWRITE,    u"Remplacer %s ? "                        },
};

inline constexpr auto  kEnglishPackage = BuildStringPackage<"en-US", kEnglishStrings, STR_LANGUAGE> ();
inline constexpr auto  kFrenchPackage  = BuildStringPackage<"fr-FR", kFrenchStrings, STR_LANGUAGE> ();

using ShellColorPrintTest = ShellConsoleTest;

struct COLOUR_CASE {
  const char16_t    *Format;
  const char16_t    *Argument;      // passed twice; nullptr passes the number 0
  const char16_t    *Expected;      // transcript, with the final restore "{17}"
};

// The start attribute is 0x17: each colour keeps the blue background.
constexpr COLOUR_CASE  kColourCases[] = {
  { u"%H%s%N: Unknown flag - '%H%s%N'\r\n", u"ls",   u"{1F}ls{17}: Unknown flag - '{1F}ls{17}'\r\n{17}" },
  { u"%Ey%Hw%Bb%Vg%Nn",                     u"",     u"{1E}y{1F}w{19}b{1A}g{17}n{17}"                   },
  { u"plain text",                          u"",     u"plain text{17}"                                  },
  { u"",                                    u"",     u"{17}"                                            },
  { u"100^%%",                              u"",     u"100%{17}"                                        },
  { u"^%%H is white",                      u"",     u"%H is white{17}"                                 },
  { u"a^%%^%%b",                            u"",     u"a%%b{17}"                                        },
  { u"^",                                   u"",     u"^{17}"                                           },
  { u"a%%Zb",                               u"",     u"a%Zb{17}"                                        },
  { u"50%%",                                u"",     u"50%{17}"                                         },
  { u"%%^%H",                               u"",     u"%%H{17}"                                         },
  { u"[%s]",                                u"x%Ey", u"[x{1E}y]{17}"                                    },
  { u"[%s]",                                u"5^%",  u"[5%]{17}"                                        },
  { u"%d%%",                                nullptr, u"0%{17}"                                          },
};

// The print engine runs first and turns "%%" into "%"; the colour codes are read from its result.
// So "^%%H" becomes "^%H", and the caret then makes the percent sign literal, which prints "%H".
// Codes inside an argument count as well: "[%s]" with "x%Ey" switches to 1E in the middle of the
// argument.
TEST_F (ShellColorPrintTest, CodesSwitchTheAttributeBetweenPieces) {
  for (const COLOUR_CASE &Case : kColourCases) {
    // Each character is narrowed on its own, which gives a readable trace only while the formats
    // stay ASCII.
    SCOPED_TRACE (std::string (Case.Format, Case.Format + std::char_traits<char16_t>::length (Case.Format)));
    Transcript.clear ();
    // Starts each case from the same colours, so that a failed restore in one case cannot change
    // the expected attributes of the next.
    Fake.ConOutMode.Attribute = kStartAttribute;
    // "%d" needs an integer in the variable arguments, so this case cannot share the call that
    // passes pointers.
    if (Case.Argument == nullptr) {
      EXPECT_EQ (PrintAtWithCodes (-1, -1, Case.Format, 0), EFI_SUCCESS);
    } else {
      // The first format has two "%s" directives and needs both arguments; formats with fewer
      // leave the rest unread.
      EXPECT_EQ (PrintAtWithCodes (-1, -1, Case.Format, Case.Argument, Case.Argument), EFI_SUCCESS);
    }

    EXPECT_EQ (Transcript, Case.Expected);
    EXPECT_EQ (Fake.ConOutMode.Attribute, static_cast<INT32>(kStartAttribute));
  }
}

TEST_F (ShellColorPrintTest, ColoursKeepTheStartingBackgroundOnly) {
  Fake.ConOutMode.Attribute = 0xC2;     // bit 7 set, red background, green text
  EXPECT_EQ (PrintAtWithCodes (-1, -1, u"%Hx%Ny"), EFI_SUCCESS);
  // %H keeps bits 4 to 6 of 0xC2, which is 0x40, and adds 0xF to give 4F. %N and the final restore
  // set the saved value whole, so bit 7 is back in C2.
  EXPECT_EQ (Transcript, u"{4F}x{C2}y{C2}");
}

// Zero is a real position, so 0,0 moves the cursor, while a single -1 is enough to leave it where
// it is. The move comes before the text.
TEST_F (ShellColorPrintTest, CursorMovesOnlyWhenColumnAndRowAreGiven) {
  struct {
    INT32             Column;
    INT32             Row;
    const char16_t    *Expected;
  } const  Cases[] = {
    { 5,  3,  u"[5,3]x{17}" },
    { 0,  0,  u"[0,0]x{17}" },
    { 5,  -1, u"x{17}"      },
    { -1, 3,  u"x{17}"      },
    { -1, -1, u"x{17}"      },
  };

  for (const auto &Case : Cases) {
    Transcript.clear ();
    EXPECT_EQ (PrintAtWithCodes (Case.Column, Case.Row, u"x"), EFI_SUCCESS);
    EXPECT_EQ (Transcript, Case.Expected) << Case.Column << "," << Case.Row;
  }
}

TEST_F (ShellColorPrintTest, WriteErrorStopsThePrintAndTheAttributeIsRestored) {
  // The fixture's WriteFile returns this status before it appends anything, so the failed piece
  // "a" leaves no text behind.
  WriteStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ (PrintAtWithCodes (-1, -1, u"a%Hb%Nc"), EFI_DEVICE_ERROR);
  // The first piece failed: no code was reached, only the restore ran.
  EXPECT_EQ (Transcript, u"{17}");
  EXPECT_EQ (Fake.ConOutMode.Attribute, static_cast<INT32>(kStartAttribute));
}

TEST_F (ShellColorPrintTest, BufferShortageAndNullFormat) {
  // The two work buffers come first, then a working copy for each code.
  for (size_t Successes : { 0, 1, 2, 6 }) {
    Fake.FailAllocationsAfter (Successes);
    EXPECT_EQ (PrintAtWithCodes (-1, -1, u"x"), EFI_OUT_OF_RESOURCES);
    // Lifted again so that the null format below is refused for its own sake and not for lack of
    // memory.
    Fake.AllowAllAllocations ();
  }

  EXPECT_EQ (PrintAtWithCodes (-1, -1, NULL), EFI_INVALID_PARAMETER);
  // Even the failure at the seventh allocation left no text and no "{17}": memory is obtained
  // before the console is touched.
  EXPECT_EQ (Transcript, u"");
}

TEST_F (ShellColorPrintTest, EmptyTextWritesNothing) {
  EXPECT_EQ (WriteToStdOut (u""), EFI_SUCCESS);
  EXPECT_EQ (WriteToStdOut (u"ab"), EFI_SUCCESS);
  // WriteToStdOut sends plain text only, so no restore mark follows "ab" as it would after
  // PrintAtWithCodes.
  EXPECT_EQ (Transcript, u"ab");
}

TEST_F (ShellColorPrintTest, OlderShellInterfaceCountsCharactersOnTheConsoleOnly) {
  // Static because a lambda that serves as a plain function pointer cannot capture a local. It
  // outlives the test, hence the clear before use.
  static std::vector<UINTN>  Sizes;
  EFI_FILE_PROTOCOL          File {};
  EFI_SHELL_INTERFACE        Interface {};

  File.Write = [] (EFI_FILE_PROTOCOL *, UINTN *Size, VOID *) EFIAPI -> EFI_STATUS {
                 Sizes.push_back (*Size);
                 return EFI_SUCCESS;
               };
  Interface.StdOut            = &File;
  // With both newer protocols gone, the write has to go through the older interface.
  gEfiShellProtocol           = NULL;
  gEfiShellParametersProtocol = NULL;
  mEfiShellInterface          = &Interface;

  Sizes.clear ();
  EXPECT_EQ (WriteToStdOut (u"abc"), EFI_SUCCESS);
  // A RedirArgc of 2 marks the output as redirected, and the size is then in bytes: "abc" is
  // passed as 3 to the console but as 6 to a file.
  Interface.RedirArgc = 2;
  EXPECT_EQ (WriteToStdOut (u"abc"), EFI_SUCCESS);
  EXPECT_EQ (Sizes, (std::vector<UINTN> { 3, 6 }));

  // The fixture's TearDown does not reset this pointer, which would otherwise keep the address of
  // a local. It also sets up the last case, where no shell is left to write to.
  mEfiShellInterface = NULL;
  EXPECT_ASSERTION (WriteToStdOut (u"abc"), "((BOOLEAN)(0==1))");
  EXPECT_EQ (Transcript, u"");
}

TEST_F (ShellColorPrintTest, TextLongerThanTheWorkBufferIsCut) {
  std::u16string  Long (9000, u'x');

  EXPECT_EQ (PrintAtWithCodes (-1, -1, u"%s", Long.c_str ()), EFI_SUCCESS);
  // The text is cut at 7999 characters, which with the terminating null makes 8000. The call still
  // reports success, so a caller is not told about the loss.
  EXPECT_EQ (Transcript, std::u16string (7999, u'x') + u"{17}");
}

TEST_F (ShellColorPrintTest, HiiMessagesPrintInTheChosenLanguage) {
  EFI_HII_HANDLE  Handle;

  // The last NULL ends the variable list of packages.
  Handle = HiiRegisterPackages (&kTestPackageListGuid, NULL, kEnglishPackage.Bytes, kFrenchPackage.Bytes, NULL);
  ASSERT_NE (Handle, nullptr);

  EXPECT_EQ (PrintHiiAt (-1, -1, NULL, STR_UNKNOWN_FLAG, Handle, u"ls", u"-z"), EFI_SUCCESS);
  EXPECT_EQ (Transcript, u"{1F}ls{17}: Unknown flag - '{1F}-z{17}'\r\n{17}");

  Transcript.clear ();
  EXPECT_EQ (PrintHiiAt (2, 4, "fr-FR", STR_UNKNOWN_FLAG, Handle, u"ls", u"-z"), EFI_SUCCESS);
  EXPECT_EQ (Transcript, u"[2,4]{1F}ls{17} : option inconnue - '{1F}-z{17}'\r\n{17}");

  Transcript.clear ();
  // Id 99 is in neither package. The call fails before it prints, so not even the restore appears.
  EXPECT_EQ (PrintHiiAt (-1, -1, NULL, 99, Handle, u"ls"), EFI_DEVICE_ERROR);
  EXPECT_EQ (Transcript, u"");

  HiiUnregisterPackages (Handle);
}

} // namespace
} // namespace Kov::Test
