/** @file
  Unit tests of the key script syntax of headless runs.
**/

#include <KeyScript.h>

#include "KeyTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kov::Host::ParseKeyScript;
using Kov::Host::Test::KEY;
using Kov::Host::Test::Simplified;

// The tables expect the left-hand bit for each modifier named in a script, so a parser that
// reported a right-hand key would fail the comparison.
constexpr UINT32  kShift = EFI_LEFT_SHIFT_PRESSED;
constexpr UINT32  kCtrl  = EFI_LEFT_CONTROL_PRESSED;
constexpr UINT32  kAlt   = EFI_LEFT_ALT_PRESSED;
constexpr UINT32  kLogo  = EFI_LEFT_LOGO_PRESSED;

// Builds the expected result for a script that is typed as it stands: one key per UTF-16 unit,
// with scan code 0 and no modifiers.
std::vector<KEY>
Text (
  std::u16string_view  Characters
  )
{
  std::vector<KEY>  Keys;

  for (CHAR16 Char : Characters) {
    Keys.push_back ({ 0, Char, 0 });
  }

  return Keys;
}

// Simplified takes off the valid bit, so the tables show 0 for a key without modifiers, yet the
// parser must still set that bit. Key names match in any case, and CR LF counts as one Enter:
// "a\r\nb" gives three keys.
TEST (KeyScriptTest, TextAndEscapes) {
  const KEY  kEnter = { 0, CHAR_CARRIAGE_RETURN, 0 };

  // Shift changes the letter and also stays as a modifier: "{Ctrl-Shift-s}" gives u'S' with both
  // bits, while "{Ctrl-C}" gives a small u'c'. In "{Ctrl--}" the second dash is the key. A raw
  // "\x1b[A" is decoded as Up, but a named "{Esc}" does not join with the text after it, so
  // "{Esc}[A" stays three keys.
  struct {
    std::string         Script;
    std::vector<KEY>    Keys;
  } const  Cases[] = {
    { "ls\n",                 { { 0, u'l', 0 }, { 0, u's', 0 }, kEnter } },
    { "a\r\nb",               { { 0, u'a', 0 }, kEnter, { 0, u'b', 0 } } },
    { "{Enter}\n",            { kEnter, kEnter } },
    { "{Up}{DOWN}{left}{Right}", { { SCAN_UP, 0, 0 }, { SCAN_DOWN, 0, 0 }, { SCAN_LEFT, 0, 0 }, { SCAN_RIGHT, 0, 0 } } },
    { "{Home}{End}{Ins}{Insert}{Del}{Delete}",
      { { SCAN_HOME, 0, 0 }, { SCAN_END, 0, 0 }, { SCAN_INSERT, 0, 0 }, { SCAN_INSERT, 0, 0 },
        { SCAN_DELETE, 0, 0 }, { SCAN_DELETE, 0, 0 } } },
    { "{PgUp}{PageDown}{Pause}", { { SCAN_PAGE_UP, 0, 0 }, { SCAN_PAGE_DOWN, 0, 0 }, { SCAN_PAUSE, 0, 0 } } },
    { "{F1}{F7}{F12}{F13}{F24}",
      { { SCAN_F1, 0, 0 }, { SCAN_F7, 0, 0 }, { SCAN_F12, 0, 0 }, { SCAN_F13, 0, 0 }, { SCAN_F24, 0, 0 } } },
    { "{Esc}{Escape}{Tab}{BS}{Backspace}{Space}",
      { { SCAN_ESC, 0, 0 }, { SCAN_ESC, 0, 0 }, { 0, CHAR_TAB, 0 }, { 0, CHAR_BACKSPACE, 0 },
        { 0, CHAR_BACKSPACE, 0 }, { 0, u' ', 0 } } },
    { "{Ctrl-C}{ctrl-c}",     { { 0, u'c', kCtrl }, { 0, u'c', kCtrl } } },
    { "{Ctrl-Shift-s}",       { { 0, u'S', kCtrl | kShift } } },
    { "{Shift-a}{Alt-x}",     { { 0, u'A', kShift }, { 0, u'x', kAlt } } },
    { "{Ctrl-Alt-Del}",       { { SCAN_DELETE, 0, kCtrl | kAlt } } },
    { "{Shift-Tab}{Logo-F1}", { { 0, CHAR_TAB, kShift }, { SCAN_F1, 0, kLogo } } },
    { "{Alt-\xC3\xA9}{Ctrl--}", { { 0, 0x00E9, kAlt }, { 0, u'-', kCtrl } } },
    { "{Esc}[A",              { { SCAN_ESC, 0, 0 }, { 0, u'[', 0 }, { 0, u'A', 0 } } },
    { "\x1b[A\x1b",           { { SCAN_UP, 0, 0 }, { SCAN_ESC, 0, 0 } } },
    { "\x1b{Up}",             { { SCAN_ESC, 0, 0 }, { SCAN_UP, 0, 0 } } },
  };

  for (const auto &Case : Cases) {
    EXPECT_EQ (Simplified (ParseKeyScript (Case.Script)), Case.Keys) << Case.Script;
  }
}

TEST (KeyScriptTest, BracesWithoutAKeyStayText) {
  // A doubled brace stands for one literal brace, so "{{Up}" types "{Up}" and no arrow key.
  // Function keys run from F1 to F24, which makes F0 and F25 text. After a modifier there must be
  // one character or a key name, so "{Ctrl-ab}" is text too. An unclosed brace and a 60-character
  // name must come out whole.
  struct {
    std::string       Script;
    std::u16string    Typed;
  } const  Cases[] = {
    { "{{Up}",             u"{Up}" },
    { "{a}",               u"{a}" },
    { "{}",                u"{}" },
    { "{Nope}",            u"{Nope}" },
    { "{F0}{F25}{F1x}",    u"{F0}{F25}{F1x}" },
    { "{Ctrl-}",           u"{Ctrl-}" },
    { "{Ctrl-ab}",         u"{Ctrl-ab}" },
    { "set x {",           u"set x {" },
    { "{" + std::string (60, 'x') + "}", u"{" + std::u16string (60, u'x') + u"}" },
  };

  for (const auto &Case : Cases) {
    EXPECT_EQ (Simplified (ParseKeyScript (Case.Script)), Text (Case.Typed)) << Case.Script;
  }
}

} // namespace
