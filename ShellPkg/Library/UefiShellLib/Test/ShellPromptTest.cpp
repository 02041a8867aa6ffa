/** @file
  Prompts answered from queued keys: the answers of each kind, the echo,
  execution breaks, read errors, free-form lines and HII prompt texts.
**/

#include "ShellConsoleFixture.h"

#include <Hii/StringPackageBuilder.h>

namespace Kov::Test {
namespace {

using ShellPromptTest = ShellConsoleTest;

// Answers the library's prompts from keys queued in advance and checks the status, the answer and
// the echo of each. When the queue runs dry the fixture's ReadKeyStroke reports EFI_NOT_READY,
// which the prompt passes on as a read error, so a missing answer ends the test and does not hang
// it. Questions hand back an answer record and free-form prompts a string, both in pool memory
// that the test frees. Each print ends with an attribute restore, which most comparisons strip
// first.
struct PROMPT_CASE {
  SHELL_PROMPT_KIND      Kind;
  const char16_t         *Keys;
  bool                   Break;
  EFI_STATUS             Status;
  SHELL_PROMPT_ANSWER    Answer;
  const char16_t         *Echo;        // the transcript without the "{17}" restores
};

// The string "\x01\x80" is split before "A" because A is a hexadecimal digit and would join the
// escape. Neither of these two characters is echoed, so the echo starts at "A".
constexpr PROMPT_CASE  kPromptCases[] = {
  { ShellPromptYesNo,           u"xCay",     false, EFI_SUCCESS,   ShellAnswerYes,      u"xCay\r\n" },
  { ShellPromptYesNo,           u"N",        false, EFI_SUCCESS,   ShellAnswerNo,       u"N\r\n"    },
  { ShellPromptYesNo,           u"n",        false, EFI_SUCCESS,   ShellAnswerNo,       u"n\r\n"    },
  { ShellPromptYesNo,           u"",         true,  EFI_ABORTED,   ShellAnswerNone,     u"\r\n"     },
  { ShellPromptYesNo,           u"q",        false, EFI_NOT_READY, ShellAnswerNone,     u"q\r\n"    },
  { ShellPromptYesNoCancel,     u"aqc",      false, EFI_SUCCESS,   ShellAnswerCancel,   u"aqc\r\n"  },
  { ShellPromptYesNoCancel,     u"Y",        false, EFI_SUCCESS,   ShellAnswerYes,      u"Y\r\n"    },
  { ShellPromptYesNoAllCancel,  u"\x01\x80" u"A", false, EFI_SUCCESS, ShellAnswerAll,      u"A\r\n"    },
  { ShellPromptYesNoAllCancel,  u"zC",       false, EFI_SUCCESS,   ShellAnswerCancel,   u"zC\r\n"   },
  { ShellPromptYesNoAllCancel,  u"n",        false, EFI_SUCCESS,   ShellAnswerNo,       u"n\r\n"    },
  { ShellPromptEnterToContinue, u"y\r",      false, EFI_SUCCESS,   ShellAnswerContinue, u"y\r\r\n"  },
  { ShellPromptEnterToContinue, u"",         true,  EFI_ABORTED,   ShellAnswerNone,     u"\r\n"     },
  { ShellPromptQuitContinue,    u"x",        false, EFI_SUCCESS,   ShellAnswerContinue, u"x\r\n"    },
  { ShellPromptQuitContinue,    u"q",        false, EFI_SUCCESS,   ShellAnswerQuit,     u"q\r\n"    },
  { ShellPromptQuitContinue,    u"Q",        true,  EFI_SUCCESS,   ShellAnswerQuit,     u"Q\r\n"    },
  { ShellPromptQuitContinue,    u"",         false, EFI_NOT_READY, ShellAnswerNone,     u"\r\n"     },
};

// Removes each "{17}", so "y{17}\r\n{17}" becomes "y\r\n". A switch back to the start colour made
// by %N looks the same and is removed too; other colours stay.
std::u16string
WithoutRestores (
  std::u16string  Text
  )
{
  for (size_t At; (At = Text.find (u"{17}")) != std::u16string::npos; ) {
    Text.erase (At, 4);
  }

  return Text;
}

TEST_F (ShellPromptTest, KeysAnswerEachKindOfQuestion) {
  for (const PROMPT_CASE &Case : kPromptCases) {
    SCOPED_TRACE (::testing::Message () << "kind " << Case.Kind << ", case " << (&Case - kPromptCases));
    SHELL_PROMPT_ANSWER  *Answer = nullptr;

    Transcript.clear ();
    // Drops keys that a failed case may have left, which would otherwise answer the next one.
    Keys.clear ();
    QueueKeys (Case.Keys);
    // A pending break ends the yes/no and the Enter question with EFI_ABORTED, but in the
    // quit-or-continue case the Q still gives its answer.
    BreakPending = Case.Break;

    EXPECT_EQ (PromptForAnswer (Case.Kind, NULL, reinterpret_cast<VOID **>(&Answer)), Case.Status);
    // A record comes back even after a break or a read error and then holds ShellAnswerNone, so it
    // must be freed whatever the status.
    ASSERT_NE (Answer, nullptr);
    EXPECT_EQ (*Answer, Case.Answer);
    EXPECT_EQ (WithoutRestores (Transcript), Case.Echo);
    // Keys that do not fit the question are read and echoed until one does: for "xCay" the first
    // three are passed over and y answers.
    EXPECT_TRUE (Keys.empty ());
    PoolFree (Answer);
  }
}

// The prompt, the echoed key and the closing line break are three prints, so the transcript has
// three restores.
TEST_F (ShellPromptTest, PromptTextComesFirstAndANullResponseDiscardsTheAnswer) {
  QueueKeys (u"y");
  EXPECT_EQ (PromptForAnswer (ShellPromptYesNo, u"Delete %H? ", NULL), EFI_SUCCESS);
  // The prompt is an argument, so its codes are interpreted, and no
  // percent sign of it reaches the print engine as a directive.
  EXPECT_EQ (Transcript, u"Delete {1F}? {17}y{17}\r\n{17}");
}

TEST_F (ShellPromptTest, FreeFormLineEndsAtCarriageReturn) {
  struct {
    const char16_t    *Keys;
    bool              Break;
    EFI_STATUS        Status;
    const char16_t    *Line;      // nullptr: no string handed over
  } const  Cases[] = {
    { u"fs0:\\a b\r", false, EFI_SUCCESS,   u"fs0:\\a b" },
    { u"\r",          false, EFI_SUCCESS,   nullptr      },
    { u"ab",          false, EFI_NOT_READY, u"ab"        },
    { u"",            true,  EFI_ABORTED,   nullptr      },
  };

  for (const auto &Case : Cases) {
    // Starts from a non-null value, so that a null afterwards shows the call has written it.
    CHAR16  *Line = reinterpret_cast<CHAR16 *>(1);

    Transcript.clear ();
    Keys.clear ();
    QueueKeys (Case.Keys);
    BreakPending = Case.Break;

    // A read error still hands over what was typed, "ab", and the caller has to free it. A bare
    // Enter succeeds but gives null, so callers cannot take success to mean that there is a
    // string.
    EXPECT_EQ (PromptForAnswer (ShellPromptFreeForm, u"Name: ", reinterpret_cast<VOID **>(&Line)), Case.Status);
    if (Case.Line == nullptr) {
      EXPECT_EQ (Line, nullptr);
    } else {
      ASSERT_NE (Line, nullptr);
      EXPECT_EQ (std::u16string (Line), Case.Line);
      PoolFree (Line);
    }

    // The carriage return that ends the line is echoed but is not part of the returned string.
    EXPECT_EQ (WithoutRestores (Transcript), u"Name: " + std::u16string (Case.Keys) + u"\r\n");
  }
}

TEST_F (ShellPromptTest, FreeFormLineIsFreedWithoutAResponse) {
  QueueKeys (u"abc\r");
  EXPECT_EQ (PromptForAnswer (ShellPromptFreeForm, NULL, NULL), EFI_SUCCESS);
  EXPECT_EQ (WithoutRestores (Transcript), u"abc\r\r\n");
}

TEST_F (ShellPromptTest, LineThatCannotGrowIsDroppedWithoutALeak) {
  CHAR16  *Line = reinterpret_cast<CHAR16 *>(1);

  QueueKeys (u"ab\r");
  // Each echo takes the print's two buffers and one working copy for each
  // of the five codes, the first character the line's first buffer; the
  // growth for the second character fails.
  Fake.FailAllocationsAfter (7 + 1 + 7);
  // The growth is the sixteenth allocation, just past the 15 allowed.
  EXPECT_EQ (PromptForAnswer (ShellPromptFreeForm, NULL, reinterpret_cast<VOID **>(&Line)), EFI_OUT_OF_RESOURCES);
  Fake.AllowAllAllocations ();
  // Unlike after a read error, the part already typed is lost and not handed over.
  EXPECT_EQ (Line, nullptr);
  // The carriage return is still queued: the prompt stopped at the character it could not store.
  EXPECT_EQ (Keys.size (), 1U);
}

TEST_F (ShellPromptTest, NoRecordForTheAnswer) {
  VOID  *Answer = reinterpret_cast<VOID *>(1);

  QueueKeys (u"y");
  // No allocation succeeds, so the call gives up before it reads a key; the y is still queued
  // afterwards and Answer is set to null.
  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (PromptForAnswer (ShellPromptYesNo, u"Sure? ", &Answer), EFI_OUT_OF_RESOURCES);
  Fake.AllowAllAllocations ();
  EXPECT_EQ (Answer, nullptr);
  EXPECT_EQ (Keys.size (), 1U);
}

// The id 42 stands for a missing text below and must stay outside this list.
enum : EFI_STRING_ID { STR_LANGUAGE = 1, STR_CONTINUE };

inline constexpr EFI_GUID  kPromptPackageListGuid = {
  0x5F0A3D42, 0x91C6, 0x4E27, { 0xA8, 0x3B, 0x0D, 0x64, 0xE1, 0x7C, 0x25, 0x9A }
};

inline constexpr KOV_STRING_DEFINITION  kPromptStrings[] = {
  { STR_LANGUAGE, u"English"                        },
  { STR_CONTINUE, u"Press %HEnter%N to continue "  },
};

inline constexpr auto  kPromptPackage = BuildStringPackage<"en-US", kPromptStrings, STR_LANGUAGE> ();

TEST_F (ShellPromptTest, HiiPromptText) {
  EFI_HII_HANDLE       Handle;
  SHELL_PROMPT_ANSWER  *Answer = nullptr;

  Handle = HiiRegisterPackages (&kPromptPackageListGuid, NULL, kPromptPackage.Bytes, NULL);
  ASSERT_NE (Handle, nullptr);

  QueueKeys (u"\r");
  EXPECT_EQ (PromptForAnswerHii (ShellPromptEnterToContinue, STR_CONTINUE, Handle, reinterpret_cast<VOID **>(&Answer)), EFI_SUCCESS);
  ASSERT_NE (Answer, nullptr);
  EXPECT_EQ (*Answer, ShellAnswerContinue);
  // The mark of %N after "Enter" was stripped with the restores, so only the switch to 1F is left
  // to see.
  EXPECT_EQ (WithoutRestores (Transcript), u"Press {1F}Enter to continue \r\r\n");
  PoolFree (Answer);

  // A missing prompt text still asks the question.
  Transcript.clear ();
  QueueKeys (u"\r");
  // Where PrintHiiAt fails for an unknown id, the prompt goes on without a text and waits for
  // Enter, so only the echo and the line break appear.
  EXPECT_EQ (PromptForAnswerHii (ShellPromptEnterToContinue, 42, Handle, NULL), EFI_SUCCESS);
  EXPECT_EQ (WithoutRestores (Transcript), u"\r\r\n");

  HiiUnregisterPackages (Handle);
}

} // namespace
} // namespace Kov::Test
