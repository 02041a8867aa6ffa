/** @file
  The shell protocol instance this shell publishes, and the members that
  run command lines and images, keep shell variables and aliases, give
  help text and GUID names, and answer the status queries.  The file,
  mapping and file-handle members sit in the same table but are declared
  with their own parts (ShellFileOperations.h, ShellMappings.h,
  Library/FileHandleLib.h).

  Strings returned as CONST are entered in the shell's list of buffers to
  free (TrackBufferToFree) and released after the current command line;
  callers never free them.
**/

#ifndef SHELL_PROTOCOL_MEMBERS_H_
#define SHELL_PROTOCOL_MEMBERS_H_

#include <Uefi.h>
#include <Protocol/DevicePath.h>
#include <Protocol/Shell.h>

/// The one shell-protocol instance (version 2.2).  Its ExecutionBreak event
/// is created by start-up.
extern EFI_SHELL_PROTOCOL  gShellProtocolInstance;

/// Runs CommandLine: in a nested shell started from this shell's own image,
/// or in this shell when it runs with -nonest and "nonesting" reads "True".
/// EFI_INVALID_PARAMETER for a null ParentImageHandle or CommandLine, or an
/// Environment entry without '='.
EFI_STATUS
EFIAPI
Execute (
  IN  EFI_HANDLE  *ParentImageHandle,
  IN  CHAR16      *CommandLine OPTIONAL,
  IN  CHAR16      **Environment OPTIONAL,
  OUT EFI_STATUS  *StatusCode OPTIONAL
  );

/// Loads the image at DevicePath and starts it with a shell-parameters
/// protocol built from CommandLine and the shell's current streams.
/// *StartImageStatus receives the image's exit status; an image that is
/// not an application is refused with EFI_UNSUPPORTED there (the call
/// itself succeeds).
EFI_STATUS
StartImageWithCommandLine (
  IN  EFI_HANDLE                      *ParentImageHandle,
  IN  CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN  CONST CHAR16                    *CommandLine,
  IN  CONST CHAR16                    **Environment OPTIONAL,
  OUT EFI_STATUS                      *StartImageStatus OPTIONAL
  );

/// GetEnvEx (Name, NULL).
CONST CHAR16 *
EFIAPI
GetEnv (
  IN CONST CHAR16  *Name OPTIONAL
  );

/// The value of the shell variable Name with its attributes, or, for a null
/// Name, every cached name, each NUL-terminated, followed by one more NUL.
/// Null when the variable does not exist.
CONST CHAR16 *
EFIAPI
GetEnvEx (
  IN  CONST CHAR16  *Name OPTIONAL,
  OUT UINT32        *Attributes OPTIONAL
  );

/// SetShellVariable for every name but the shell's read-only ones.
EFI_STATUS
EFIAPI
SetEnv (
  IN CONST CHAR16  *Name,
  IN CONST CHAR16  *Value,
  IN BOOLEAN       Volatile
  );

/// Writes (or, for a null or empty Value, deletes) a shell variable in the
/// store and the cache.  A refused write puts the old value back.
EFI_STATUS
SetShellVariable (
  IN CONST CHAR16  *Name,
  IN CONST CHAR16  *Value OPTIONAL,
  IN BOOLEAN       Volatile
  );

/// The command text of the alias Alias (and in *Volatile whether it is
/// volatile), or, for a null Alias, every alias name followed by ';'.
CONST CHAR16 *
EFIAPI
GetAlias (
  IN  CONST CHAR16  *Alias OPTIONAL,
  OUT BOOLEAN       *Volatile OPTIONAL
  );

/// Defines Alias as Command (or, for a null Alias, deletes the alias
/// Command).  EFI_ACCESS_DENIED for a built-in alias and, unless Replace,
/// for an alias that exists.
EFI_STATUS
EFIAPI
SetAlias (
  IN CONST CHAR16  *Command,
  IN CONST CHAR16  *Alias OPTIONAL,
  IN BOOLEAN       Replace,
  IN BOOLEAN       Volatile
  );

/// Writes the alias variable without SetAlias's checks; a null Alias
/// deletes the alias named by Command.
EFI_STATUS
StoreAliasVariable (
  IN CONST CHAR16  *Command,
  IN CONST CHAR16  *Alias OPTIONAL,
  IN BOOLEAN       Volatile
  );

/// Sections of Command's manual page in a new string (*HelpText).
EFI_STATUS
EFIAPI
GetHelpText (
  IN  CONST CHAR16  *Command,
  IN  CONST CHAR16  *Sections OPTIONAL,
  OUT CHAR16        **HelpText
  );

/// The registered name of Guid (kept by the shell).
EFI_STATUS
EFIAPI
GetGuidName (
  IN  CONST EFI_GUID  *Guid,
  OUT CONST CHAR16    **GuidName
  );

/// The GUID named GuidName (compared without regard to case).
EFI_STATUS
EFIAPI
GetGuidFromName (
  IN  CONST CHAR16  *GuidName,
  OUT EFI_GUID      *Guid
  );

/// The protocol's RegisterGuidName slot: RegisterGuidName of the GUID-name
/// table, called with the protocol's calling convention.
EFI_STATUS
EFIAPI
ShellRegisterGuidName (
  IN CONST EFI_GUID  *Guid,
  IN CONST CHAR16    *GuidName
  );

/// TRUE while a script runs.
BOOLEAN
EFIAPI
BatchIsActive (
  VOID
  );

/// TRUE when no parent shell was found at start-up.
BOOLEAN
EFIAPI
IsRootShell (
  VOID
  );

VOID
EFIAPI
EnablePageBreak (
  VOID
  );

VOID
EFIAPI
DisablePageBreak (
  VOID
  );

BOOLEAN
EFIAPI
GetPageBreak (
  VOID
  );

/// Enters Buffer in the shell's list of buffers freed after the command
/// line and returns it; null for a null Buffer or when no node can be
/// allocated (Buffer is then freed, so the caller has nothing to release).
VOID *
TrackBufferToFree (
  IN VOID  *Buffer OPTIONAL
  );

#endif // SHELL_PROTOCOL_MEMBERS_H_
