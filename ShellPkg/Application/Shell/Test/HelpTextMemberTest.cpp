/** @file
  GetHelpText over the test platform: a program's manual is found under its
  name without a final ".efi", through the protocol's own slot.
**/

#include "MappingsPlatform.h"

#include <Library/MemoryAllocationLib.h>

#include "../ShellMappings.h"

namespace Kov::Test {
namespace {

class HelpTextMemberTest : public MappingsPlatform {
protected:
  void
  SetUp () override
  {
    MappingsPlatform::SetUp ();
    Volume = AddVolume (0, &Folder);
    ASSERT_EQ (MapListAdd (u"FS0:", DpOfHandle (Volume), 0, FALSE), EFI_SUCCESS);
    ASSERT_EQ (SetCurDir (nullptr, u"FS0:\\"), EFI_SUCCESS);
  }

  /// The help text of Command's Sections, or the failing status's name.
  static std::u16string
  Help (
    const CHAR16  *Command,
    const CHAR16  *Sections
    )
  {
    CHAR16      *Text  = nullptr;
    EFI_STATUS  Status = gShellProtocolInstance.GetHelpText (Command, Sections, &Text);

    if (EFI_ERROR (Status)) {
      return (Status == EFI_NOT_FOUND) ? u"NOT_FOUND" : u"ERROR";
    }

    std::u16string  Result (Text);

    PoolFree (Text);
    return Result;
  }

  EFI_HANDLE             Volume = nullptr;
  std::filesystem::path  Folder;
};

TEST_F (HelpTextMemberTest, AProgramsManualIsFoundWithoutItsExtension) {
  WriteHostFile (Folder / "tool.man", ".TH tool 0\n.SH NAME\ntool - the manual\n.SH SYNOPSIS\ntool [-x]\n");

  EXPECT_EQ (Help (u"tool", u"NAME"), u"tool - the manual\r\n");
  EXPECT_EQ (Help (u"tool.EFI", u"SYNOPSIS"), u"tool [-x]\r\n");
  EXPECT_EQ (Help (u"tool.Efi", u"NAME"), u"tool - the manual\r\n");
  EXPECT_EQ (Help (u"other.efi", u"NAME"), u"NOT_FOUND");

  CHAR16  *Text = nullptr;

  EXPECT_EQ (GetHelpText (nullptr, nullptr, &Text), EFI_INVALID_PARAMETER);
  EXPECT_EQ (GetHelpText (u"tool", nullptr, nullptr), EFI_INVALID_PARAMETER);
}

} // namespace
} // namespace Kov::Test
