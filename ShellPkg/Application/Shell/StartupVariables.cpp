/** @file
  The volatile shell variables and aliases that start-up defines: the
  nesting switch, the built-in aliases, the profile list and the versions
  of the shell support level, the shell protocol and UEFI.
**/

#include <Library/DebugLib.h>
#include <Library/PrintLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "ShellProtocolMembers.h"
#include "ShellStartup.h"

namespace {

/// Room for any of the version texts.
constexpr UINTN   kVersionTextSize = 100;

/// The shell support level this shell offers.
constexpr UINT32  kShellSupportLevel = 3;

} // namespace

/// Sets the volatile variable Name to Format of two numbers.
static EFI_STATUS
SetVersionVariable (
  IN CONST CHAR16  *Name,
  IN CONST CHAR16  *Format,
  IN UINT32        High,
  IN UINT32        Low
  )
{
  CHAR16  Text[kVersionTextSize / sizeof (CHAR16)];

  WideFormatToBuffer (Text, sizeof (Text), Format, High, Low);
  return SetShellVariable (Name, Text, TRUE);
}

/// Defines every built-in alias as a volatile alias, replacing any alias
/// of the same name.
static EFI_STATUS
DefineBuiltInAliases (
  VOID
  )
{
  CONST LIST_LINK     *List;
  CONST LIST_LINK     *Link;
  SHELL_ALIAS_RECORD  *Alias;
  EFI_STATUS          Status;

  List = BuiltInAliasList ();
  for (Link = GetFirstNode (List); !ListIsHead (List, Link); Link = ListNext (List, Link)) {
    Alias  = BASE_CR (Link, SHELL_ALIAS_RECORD, Link);
    Status = StoreAliasVariable (Alias->CommandString, Alias->Alias, TRUE);
    if (EFI_ERROR (Status)) {
      return Status;
    }
  }

  return EFI_SUCCESS;
}

EFI_STATUS
DefineStartupVariables (
  VOID
  )
{
  EFI_SHELL_PROTOCOL  *Shell;
  EFI_STATUS          Status;
  CONST CHAR16        *Profiles;
  UINT32              Revision;

  Shell    = ShellInfoObject.NewEfiShellProtocol;
  Revision = gST->Hdr.Revision;
  Status   = DefineBuiltInAliases ();
  ASSERT_EFI_ERROR (Status);

  Profiles = GetProfileList ();
  if (Profiles != NULL) {
    Status = SetShellVariable (u"profiles", Profiles, TRUE);
    ASSERT_EFI_ERROR (Status);
  }

  Status = SetVersionVariable (u"uefishellsupport", u"%d", kShellSupportLevel, 0);
  ASSERT_EFI_ERROR (Status);
  Status = SetVersionVariable (u"uefishellversion", u"%d.%d", Shell->MajorVersion, Shell->MinorVersion);
  ASSERT_EFI_ERROR (Status);
  Status = SetVersionVariable (u"uefiversion", u"%d.%d", Revision >> 16, Revision & 0xFFFF);
  ASSERT_EFI_ERROR (Status);
  return Status;
}
