/** @file
  Shell variables in the firmware variable store and the shell's cache of
  them.

  A shell variable is a UEFI variable under SHELL_ENV_VENDOR_GUID whose
  data is the value's UCS-2 text without its terminator; volatile ones
  carry EFI_VARIABLE_BOOTSERVICE_ACCESS, non-volatile ones the
  non-volatile bit as well.  An empty value means the variable does not
  exist.  The cache holds every shell variable of the store, in load order,
  so that expansion need not ask the firmware for each reference.
**/

#ifndef SHELL_VARIABLES_H_
#define SHELL_VARIABLES_H_

#include <Uefi.h>
#include <Guid/ShellVariableGuid.h>

#define SHELL_ENV_VENDOR_GUID  gShellVariableGuid

/// Attributes of a volatile and of a non-volatile shell variable.
#define SHELL_VAR_VOLATILE_ATTRIBUTES     EFI_VARIABLE_BOOTSERVICE_ACCESS
#define SHELL_VAR_NONVOLATILE_ATTRIBUTES  (EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS)

/// One cached (or listed) shell variable.
typedef struct {
  LIST_LINK    Link;
  CHAR16       *Key;        ///< the name (own copy), compared case-sensitively
  CHAR16       *Value;      ///< the value, NUL-terminated (own copy)
  UINT32       Attributes;  ///< the UEFI attributes, 2 or 3
} SHELL_VAR_NODE;

/// The cache: every shell variable of the store, in load order.  Start-up
/// loads it with LoadShellVarList and teardown frees it.
extern LIST_LINK  mShellVarCache;

/// *Volatile = TRUE when Name does not exist or lacks the non-volatile
/// attribute.  Other read errors are returned.
EFI_STATUS
IsShellVarVolatile (
  IN  CONST CHAR16  *Name,
  OUT BOOLEAN       *Volatile
  );

/// Reads the shell variable Name from the store into a new, terminated
/// buffer (*Value), with its size in bytes (no terminator) and attributes.
/// EFI_NOT_FOUND when it does not exist.
EFI_STATUS
ReadShellVarFromStore (
  IN  CONST CHAR16  *Name,
  OUT CHAR16        **Value,
  OUT UINTN         *Size OPTIONAL,
  OUT UINT32        *Attributes OPTIONAL
  );

/// Writes the shell variable Name: Size bytes of Value, without a
/// terminator, with Attributes; a zero Size deletes it.
EFI_STATUS
StoreShellVar (
  IN CONST CHAR16  *Name,
  IN UINT32        Attributes,
  IN UINTN         Size,
  IN CONST CHAR16  *Value OPTIONAL
  );

/// One step of a walk over every firmware variable: *Name (null at the
/// start; then a pool buffer of *NameBufferSize bytes that the caller
/// frees) becomes the next name, the buffer growing as the store asks.
/// EFI_NOT_FOUND after the last variable.
EFI_STATUS
NextVariableName (
  IN OUT CHAR16    **Name,
  IN OUT UINTN     *NameBufferSize,
  OUT    EFI_GUID  *Guid
  );

/// Appends a node for every UEFI variable under SHELL_ENV_VENDOR_GUID.  On
/// any failure the whole list is freed and the status returned.
EFI_STATUS
LoadShellVarList (
  IN OUT LIST_LINK  *List
  );

/// Unlinks and frees every node of List (List stays a valid, empty head).
VOID
FreeShellVarList (
  IN OUT LIST_LINK  *List
  );

/// Sets the cached value of Key to ValueSize bytes of Value (terminator
/// included) with Attributes, appending a node when Key is not cached.
EFI_STATUS
CacheShellVar (
  IN CONST CHAR16  *Key,
  IN CONST CHAR16  *Value,
  IN UINTN         ValueSize,
  IN UINT32        Attributes
  );

/// Removes every cached node named Key (null: nothing).
VOID
UncacheShellVar (
  IN CONST CHAR16  *Key OPTIONAL
  );

/// The cached node named exactly Key, or null.
SHELL_VAR_NODE *
FindCachedShellVar (
  IN CONST CHAR16  *Key
  );

/// Replaces every shell variable of the store by the ones of List, then
/// frees List.  The cache is not touched.  Every entry is attempted; the
/// first failure of the store is returned.
EFI_STATUS
ReplaceShellVarsFromList (
  IN OUT LIST_LINK  *List
  );

/// Makes the store hold exactly the volatile variables of Environment, a
/// null-terminated array of "name=value" texts (the value may hold '='
/// itself).  EFI_INVALID_PARAMETER, with the store unchanged, for a null
/// array, an entry without '=' or with an empty name.
EFI_STATUS
SetEnvironmentFromStrings (
  IN CONST CHAR16  **Environment
  );

/// Frees the cache and loads it again from the store: what a caller does
/// after it replaced the store's variables behind the cache's back.
EFI_STATUS
ReloadShellVarCache (
  VOID
  );

#endif // SHELL_VARIABLES_H_
