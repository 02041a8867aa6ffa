/** @file
  The running shell's one global record, ShellInfoObject, and the start-up
  options it carries.  Every part of the shell image reads it; the image
  entry and ShellMain own its lifetime.
**/

#ifndef SHELL_H_
#define SHELL_H_

#include <Uefi.h>
#include <Library/BaseLib.h>
#include <Protocol/Shell.h>
#include <Protocol/ShellParameters.h>
#include <Protocol/DevicePath.h>
#include <Uefi/HiiPackage.h>
#include <Library/ShellCommandLib.h>

typedef struct SHELL_SCROLLBACK_CONSOLE  SHELL_SCROLLBACK_CONSOLE;

//
// Start-up option bits of SHELL_INIT_SETTINGS.Options, one per command-line
// option of the shell image.  Bits above 0x0200 are not used.
//
#define SHELL_OPTION_STARTUP        0x0001
#define SHELL_OPTION_NOSTARTUP      0x0002
#define SHELL_OPTION_NOCONSOLEOUT   0x0004
#define SHELL_OPTION_NOCONSOLEIN    0x0008
#define SHELL_OPTION_NOINTERRUPT    0x0010
#define SHELL_OPTION_NOMAP          0x0020
#define SHELL_OPTION_NOVERSION      0x0040
#define SHELL_OPTION_DELAY          0x0080
#define SHELL_OPTION_EXIT           0x0100
#define SHELL_OPTION_NONEST         0x0200

typedef struct {
  UINT16    Options;      ///< SHELL_OPTION_* bits
  UINTN     Delay;        ///< start-up countdown in seconds, 5 unless changed
  CHAR16    *FileName;    ///< file named on the command line, or NULL
  CHAR16    *FileOptions; ///< arguments after the file name, or NULL
} SHELL_INIT_SETTINGS;

///
/// A shell protocol of another shell that this shell replaced on Handle for
/// its lifetime; it is put back at exit.
///
typedef struct {
  LIST_LINK             Link;
  EFI_SHELL_PROTOCOL    *Interface;
  EFI_HANDLE            Handle;
} SHELL_OLD_PROTOCOL_NODE;

typedef struct {
  EFI_SHELL_PARAMETERS_PROTOCOL    *NewShellParametersProtocol;
  EFI_SHELL_PROTOCOL               *NewEfiShellProtocol;
  BOOLEAN                          PageBreakEnabled;
  BOOLEAN                          RootInstance;
  SHELL_INIT_SETTINGS              ShellInitSettings;
  LIST_LINK                        PendingFreeList;  ///< SHELL_PENDING_FREE_NODE
  LIST_LINK                        HistoryList;      ///< line-editor history
  BOOLEAN                          InsertMode;
  EFI_HII_HANDLE                   HiiHandle;        ///< the core's string package
  UINTN                            ScrollbackScreens;
  EFI_DEVICE_PATH_PROTOCOL         *ShellDevicePath;
  EFI_DEVICE_PATH_PROTOCOL         *ShellFilePath;
  SHELL_SCROLLBACK_CONSOLE         *ConsoleInfo;
  EFI_SHELL_PARAMETERS_PROTOCOL    *ParentShellParameters;
  LIST_LINK                        OldShellList;     ///< SHELL_OLD_PROTOCOL_NODE
  LIST_LINK                        SplitList;        ///< SPLIT_LIST, newest first
  VOID                             *BreakKeyHandle1;
  VOID                             *BreakKeyHandle2;
  VOID                             *BreakKeyHandle3;
  VOID                             *BreakKeyHandle4;
  VOID                             *HaltKeyHandle1;
  VOID                             *HaltKeyHandle2;
  VOID                             *HaltKeyHandle3;
  VOID                             *HaltKeyHandle4;
  BOOLEAN                          OutputHalted;
} SHELL_INFO;

extern SHELL_INFO  ShellInfoObject;

#endif // SHELL_H_
