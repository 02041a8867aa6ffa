/** @file
  FindManualSections: finding a command's manual page and extracting the
  requested sections.  A page comes from the first of: the command set's
  string package (built-in commands), the dynamic command's help, a ".man"
  file, and the string package of the application of that name.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/HiiLib.h>
#include <Library/HiiServicesLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Protocol/HiiPackageList.h>

#include "ManualPages.h"
#include "Shell.h"
#include "ShellFileOperations.h"
#include "ShellMappings.h"
#include "ShellStreams.h"

namespace {

constexpr UINTN  kLastStringId = 0xFFFE;

///
/// The device path of the handle that an application's package list is
/// registered on while its pages are searched: the HII database wants a
/// driver handle with a device path.
///
struct MANUAL_HANDLE_DEVICE_PATH {
  VENDOR_DEVICE_PATH          Vendor;
  EFI_DEVICE_PATH_PROTOCOL    End;
};

static_assert (sizeof (MANUAL_HANDLE_DEVICE_PATH) == sizeof (VENDOR_DEVICE_PATH) + 4, "MANUAL_HANDLE_DEVICE_PATH layout");

MANUAL_HANDLE_DEVICE_PATH  mManualHandleDevicePath = {
  {
    { HARDWARE_DEVICE_PATH, HW_VENDOR_DP, { (UINT8)sizeof (VENDOR_DEVICE_PATH), (UINT8)(sizeof (VENDOR_DEVICE_PATH) >> 8) } },
    { 0x8B897B6F, 0x1915, 0x4239, { 0xAB, 0xF7, 0x49, 0x0B, 0xE5, 0x7F, 0x97, 0x7F } }
  },
  { END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, { 4, 0 } }
};

/// TRUE when Text ends with Suffix (case counts).
BOOLEAN
EndsWith (
  IN CONST CHAR16  *Text,
  IN CONST CHAR16  *Suffix
  )
{
  UINTN  TextLength;
  UINTN  SuffixLength;

  TextLength   = StrLen (Text);
  SuffixLength = StrLen (Suffix);
  return (BOOLEAN)((TextLength >= SuffixLength) && (WideStrCompare (Text + TextLength - SuffixLength, Suffix) == 0));
}

/// The title search and then the section search on an open page.
EFI_STATUS
SearchOpenPage (
  IN     SHELL_FILE_HANDLE  Handle,
  IN     CONST CHAR16       *Command,
  IN     CONST CHAR16       *Sections OPTIONAL,
  IN OUT CHAR16             **HelpText,
  IN OUT UINTN              *HelpSize
  )
{
  BOOLEAN     Ascii;
  EFI_STATUS  Status;

  Ascii  = FALSE;
  Status = ManualFindTitle (Handle, Command, &Ascii);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  return ManualCollectSections (Handle, Sections, HelpText, HelpSize, Ascii);
}

/// Both searches on a page held as a string, through a memory file.
EFI_STATUS
SearchPageText (
  IN     CONST CHAR16  *Page,
  IN     CONST CHAR16  *Command,
  IN     CONST CHAR16  *Sections OPTIONAL,
  IN OUT CHAR16        **HelpText,
  IN OUT UINTN         *HelpSize
  )
{
  SHELL_MEM_FILE  *Stream;
  UINTN           Size;
  EFI_STATUS      Status;

  Stream = CreateMemStream (TRUE);
  if (Stream == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Size   = StrLen (Page) * sizeof (CHAR16);
  Status = Stream->File.Write (&Stream->File, &Size, (VOID *)Page);
  if (!EFI_ERROR (Status)) {
    //
    // Back to the byte-order mark, which tells the line reader that the
    // page is UCS-2.
    //
    Status = Stream->File.SetPosition (&Stream->File, 0);
  }

  if (!EFI_ERROR (Status)) {
    Status = SearchOpenPage (&Stream->File, Command, Sections, HelpText, HelpSize);
  }

  Stream->File.Close (&Stream->File);
  return Status;
}

/// The page text of a built-in or dynamic command, as a new string, or
/// null.
CHAR16 *
CommandPageText (
  IN CONST CHAR16  *Command
  )
{
  SHELL_COMMAND_RECORD                *Record;
  EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL  *Dynamic;
  CHAR16                              *Page;

  Page   = NULL;
  Record = FindCommandRecord (Command);
  if ((Record != NULL) && (Record->StringPackage != NULL) && (Record->HelpStringId != 0)) {
    Page = HiiFetchString (Record->StringPackage, Record->HelpStringId, NULL);
  }

  if (Page == NULL) {
    Dynamic = LookupDynamicCommand (Command);
    if ((Dynamic != NULL) && (Dynamic->GetHelp != NULL)) {
      Page = Dynamic->GetHelp (Dynamic, "en");
    }
  }

  return Page;
}

/// Both searches on the file ManFileName.man, found along the path or
/// beside the shell image.
EFI_STATUS
SearchManualFile (
  IN     CONST CHAR16  *ManFileName,
  IN     CONST CHAR16  *Command,
  IN     CONST CHAR16  *Sections OPTIONAL,
  IN OUT CHAR16        **HelpText,
  IN OUT UINTN         *HelpSize
  )
{
  CHAR16                    *Name;
  CHAR16                    *Found;
  EFI_DEVICE_PATH_PROTOCOL  *FileNode;
  EFI_DEVICE_PATH_PROTOCOL  *DevicePath;
  SHELL_FILE_HANDLE         Handle;
  EFI_STATUS                Status;

  Name = AppendFormatted (NULL, EndsWith (ManFileName, u".man") ? u"%s" : u"%s.man", ManFileName);
  if (Name == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Handle = NULL;
  Status = EFI_NOT_FOUND;
  Found  = (Name[0] == u'\0') ? NULL : LibFindInPath (Name);
  if (Found != NULL) {
    Status = OpenFileByName (Found, &Handle, EFI_FILE_MODE_READ);
    PoolFree (Found);
  } else if (ShellInfoObject.ShellDevicePath != NULL) {
    FileNode = DpAppendFileName (NULL, Name);
    if (FileNode != NULL) {
      DevicePath = DpAppend (ShellInfoObject.ShellDevicePath, FileNode);
      if (DevicePath != NULL) {
        Status = OpenFileByDevicePath (DevicePath, &Handle, EFI_FILE_MODE_READ, 0);
        PoolFree (DevicePath);
      }

      PoolFree (FileNode);
    }
  }

  PoolFree (Name);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Status = SearchOpenPage (Handle, Command, Sections, HelpText, HelpSize);
  CloseFile (Handle);
  return Status;
}

/// Both searches on each string of a registered package list, until one
/// gives the page.
EFI_STATUS
SearchPackageStrings (
  IN     EFI_HII_HANDLE  HiiHandle,
  IN     CONST CHAR16    *Command,
  IN     CONST CHAR16    *Sections OPTIONAL,
  IN OUT CHAR16          **HelpText,
  IN OUT UINTN           *HelpSize
  )
{
  UINTN       StringId;
  CHAR16      *Page;
  EFI_STATUS  Status;

  Status = EFI_NOT_FOUND;
  for (StringId = 1; StringId <= kLastStringId; StringId++) {
    Page = HiiFetchString (HiiHandle, (EFI_STRING_ID)StringId, NULL);
    if (Page == NULL) {
      return EFI_NOT_FOUND;
    }

    Status = SearchPageText (Page, Command, Sections, HelpText, HelpSize);
    PoolFree (Page);
    if (!EFI_ERROR (Status)) {
      break;
    }
  }

  return Status;
}

/// Both searches on the pages in the string package of the application
/// ManFileName.efi, loaded (not started) for the purpose.  EFI_NOT_FOUND
/// when there is no such image or it cannot be loaded or carries no
/// package list.
EFI_STATUS
SearchApplicationPackage (
  IN     CONST CHAR16  *ManFileName,
  IN     CONST CHAR16  *Command,
  IN     CONST CHAR16  *Sections OPTIONAL,
  IN OUT CHAR16        **HelpText,
  IN OUT UINTN         *HelpSize
  )
{
  CHAR16                       *Name;
  CHAR16                       *Found;
  EFI_DEVICE_PATH_PROTOCOL     *DevicePath;
  EFI_HANDLE                   Image;
  EFI_HANDLE                   HelpHandle;
  EFI_HII_HANDLE               HiiHandle;
  EFI_HII_PACKAGE_LIST_HEADER  *PackageList;
  EFI_STATUS                   Status;

  //
  // "x.man" names the application "x.efi": the suffix is replaced in place,
  // both being four characters.
  //
  if (EndsWith (ManFileName, u".efi") || EndsWith (ManFileName, u".man")) {
    Name = AppendFormatted (NULL, u"%s", ManFileName);
    if (Name != NULL) {
      CopyBytes (Name + StrLen (Name) - 4, u".efi", 4 * sizeof (CHAR16));
    }
  } else {
    Name = AppendFormatted (NULL, u"%s.efi", ManFileName);
  }

  if (Name == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Found = LibFindInPath (Name);
  PoolFree (Name);
  if (Found == NULL) {
    return EFI_NOT_FOUND;
  }

  DevicePath = GetDevicePathFromFilePath (Found);
  PoolFree (Found);
  if (DevicePath == NULL) {
    return EFI_NOT_FOUND;
  }

  Image  = NULL;
  Status = gBS->LoadImage (FALSE, gImageHandle, DevicePath, NULL, 0, &Image);
  PoolFree (DevicePath);
  if (EFI_ERROR (Status)) {
    //
    // An image the security policy refused may still have been loaded;
    // nothing of it may stay.
    //
    if ((Status == EFI_SECURITY_VIOLATION) && (Image != NULL)) {
      gBS->UnloadImage (Image);
    }

    return EFI_NOT_FOUND;
  }

  HelpHandle = NULL;
  HiiHandle  = NULL;
  Status     = gBS->OpenProtocol (Image, &gEfiHiiPackageListProtocolGuid, (VOID **)&PackageList, gImageHandle, NULL, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  if (!EFI_ERROR (Status)) {
    Status = gBS->InstallProtocolInterface (&HelpHandle, &gEfiDevicePathProtocolGuid, EFI_NATIVE_INTERFACE, &mManualHandleDevicePath);
  }

  if (!EFI_ERROR (Status)) {
    Status = (gHiiDatabase == NULL) ? EFI_NOT_FOUND : gHiiDatabase->NewPackageList (gHiiDatabase, PackageList, HelpHandle, &HiiHandle);
  }

  //
  // An image without pages of its own is a command without a page, not a
  // failure of the image services.
  //
  Status = EFI_ERROR (Status) ? EFI_NOT_FOUND : SearchPackageStrings (HiiHandle, Command, Sections, HelpText, HelpSize);

  if (HiiHandle != NULL) {
    gHiiDatabase->RemovePackageList (gHiiDatabase, HiiHandle);
  }

  if (HelpHandle != NULL) {
    gBS->UninstallProtocolInterface (HelpHandle, &gEfiDevicePathProtocolGuid, &mManualHandleDevicePath);
  }

  gBS->UnloadImage (Image);
  return Status;
}

} // namespace

EFI_STATUS
FindManualSections (
  IN CONST CHAR16  *ManFileName,
  IN CONST CHAR16  *Command,
  IN CONST CHAR16  *Sections OPTIONAL,
  OUT CHAR16       **HelpText
  )
{
  CHAR16      *Page;
  UINTN       HelpSize;
  EFI_STATUS  Status;

  if ((ManFileName == NULL) || (Command == NULL) || (HelpText == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  *HelpText = NULL;
  HelpSize  = 0;
  Page      = CommandPageText (Command);
  if (Page != NULL) {
    Status = SearchPageText (Page, Command, Sections, HelpText, &HelpSize);
    PoolFree (Page);
  } else {
    Status = SearchManualFile (ManFileName, Command, Sections, HelpText, &HelpSize);
    if (EFI_ERROR (Status)) {
      Status = SearchApplicationPackage (ManFileName, Command, Sections, HelpText, &HelpSize);
    }
  }

  //
  // A search that failed half-way hands out nothing.
  //
  if (EFI_ERROR (Status) && (*HelpText != NULL)) {
    PoolFree (*HelpText);
    *HelpText = NULL;
  }

  return Status;
}
