/** @file
  Description of a device's firmware images as its firmware management
  protocol lists them.
**/

#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>

#include "ProtocolDumps.h"

namespace HandleParsing {
namespace {

// The size of a descriptor of each version, which is how far apart the
// driver lays them out.
constexpr UINTN  kDescriptorStrides[] = { 0, 88, 96, 112, 120 };

// The version number indexes the table directly, and slot 0 is only a filler. Five entries make 4
// the highest version accepted.
constexpr UINT32  kHighestDescriptorVersion = ARRAY_SIZE (kDescriptorStrides) - 1;

struct ATTRIBUTE_NAME {
  UINT64          Bit;
  CONST CHAR16    *Name;
};

constexpr ATTRIBUTE_NAME  kAttributeNames[] = {
  { IMAGE_ATTRIBUTE_IMAGE_UPDATABLE,         u" IMAGE_ATTRIBUTE_IMAGE_UPDATABLE"         },
  { IMAGE_ATTRIBUTE_RESET_REQUIRED,          u" IMAGE_ATTRIBUTE_RESET_REQUIRED"          },
  { IMAGE_ATTRIBUTE_AUTHENTICATION_REQUIRED, u" IMAGE_ATTRIBUTE_AUTHENTICATION_REQUIRED" },
  { IMAGE_ATTRIBUTE_IN_USE,                  u" IMAGE_ATTRIBUTE_IN_USE"                  },
  { IMAGE_ATTRIBUTE_UEFI_IMAGE,              u" IMAGE_ATTRIBUTE_UEFI_IMAGE"              },
};

/// "None", or the names of the attributes set in parentheses.
CHAR16 *
AttributeText (
  IN UINT64  Setting
  )
{
  // A value with the updatable and in-use bits gives "( IMAGE_ATTRIBUTE_IMAGE_UPDATABLE
  // IMAGE_ATTRIBUTE_IN_USE )": each name brings its own leading space. Bits that have no entry in
  // the table add nothing, so a value made only of those gives "( )".
  if (Setting == 0) {
    return AppendFormatted (NULL, u"None");
  }

  CHAR16  *Text = AppendFormatted (NULL, u"(");
  for (CONST ATTRIBUTE_NAME &Attribute : kAttributeNames) {
    if ((Text != NULL) && ((Setting & Attribute.Bit) != 0)) {
      // Each append makes a new string and the shorter one is freed. After a failure Text is null,
      // and the tests on it skip the remaining steps.
      CHAR16  *Longer = AppendFormatted (Text, u"%s", Attribute.Name);
      PoolFree (Text);
      Text = Longer;
    }
  }

  if (Text != NULL) {
    CHAR16  *Longer = AppendFormatted (Text, u" )");
    PoolFree (Text);
    Text = Longer;
  }

  return Text;
}

// Appends one image's lines, reading only the fields that a descriptor of the given version has.
// FALSE tells the caller to stop the list.
BOOLEAN
AppendDescriptor (
  IN OUT CHAR16                               **Result,
  IN     UINTN                                Index,
  IN     CONST EFI_FIRMWARE_IMAGE_DESCRIPTOR  *Descriptor,
  IN     UINT32                               Version
  )
{
  CHAR16  *Attributes = AttributeText (Descriptor->AttributesSetting);

  if (Attributes == NULL) {
    // Dropping the text gathered so far makes the whole description null, so the caller does not
    // return a list that breaks off in the middle.
    PoolFree (*Result);
    *Result = NULL;
    return FALSE;
  }

  BOOLEAN  Appended = AppendDumpText (Result, DumpTextFmpImage, static_cast<UINT32>(Index), Descriptor->ImageIndex,
                                      &Descriptor->ImageTypeId, Descriptor->ImageId, Descriptor->ImageIdName,
                                      Descriptor->Version, Descriptor->VersionName, static_cast<UINT64>(Descriptor->Size),
                                      Descriptor->AttributesSupported, Attributes, Descriptor->Compatibilities);
  PoolFree (Attributes);

  // A version 1 descriptor is 88 bytes long and ends before this field; reading it there would
  // take bytes of the next descriptor or run past the buffer. The fields tested for version 3
  // below follow the same rule.
  if (Appended && (Version >= 2)) {
    Appended = AppendDumpText (Result, DumpTextFmpLowestVersion, Descriptor->LowestSupportedImageVersion);
  }

  if (Appended && (Version >= 3)) {
    Appended = AppendDumpText (Result, DumpTextFmpLastAttempt, Descriptor->LastAttemptVersion,
                               Descriptor->LastAttemptStatus, static_cast<UINT32>(Descriptor->HardwareInstance));
  }

  return Appended;
}

/// TRUE when images are addressed by index and two share an ImageId.
BOOLEAN
ImageIdsRepeat (
  IN CONST UINT8  *Descriptors,
  IN UINTN        Count,
  IN UINTN        Stride
  )
{
  // One nonzero ImageIndex is enough to count the images as addressed by index. If all are zero,
  // the comparison loop below does not run.
  BOOLEAN  Indexed = FALSE;

  for (UINTN Index = 0; Index < Count; Index++) {
    Indexed = Indexed || (reinterpret_cast<CONST EFI_FIRMWARE_IMAGE_DESCRIPTOR *>(Descriptors + Index * Stride)->ImageIndex != 0);
  }

  for (UINTN First = 0; Indexed && (First < Count); First++) {
    // Starting after First compares each pair once. With the ids 5, 7, 5 the match is found at
    // First 0 and Second 2. Count comes from a UINT8, so the pairs stay few.
    for (UINTN Second = First + 1; Second < Count; Second++) {
      if (reinterpret_cast<CONST EFI_FIRMWARE_IMAGE_DESCRIPTOR *>(Descriptors + First * Stride)->ImageId ==
          reinterpret_cast<CONST EFI_FIRMWARE_IMAGE_DESCRIPTOR *>(Descriptors + Second * Stride)->ImageId)
      {
        return TRUE;
      }
    }
  }

  return FALSE;
}

} // namespace

CHAR16 *
DumpFirmwareManagement (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  )
{
  EFI_FIRMWARE_MANAGEMENT_PROTOCOL  *Fmp = static_cast<EFI_FIRMWARE_MANAGEMENT_PROTOCOL *>(InterfaceOf (TheHandle, &gEfiFirmwareManagementProtocolGuid));

  if (Fmp == NULL) {
    return NULL;
  }

  if (!Verbose) {
    return AppendFormatted (NULL, u"FirmwareManagement");
  }

  UINTN   InfoSize       = 0;
  UINT32  Version        = 0;
  UINT8   Count          = 0;
  UINTN   DescriptorSize = 0;
  UINT32  Package        = 0;
  CHAR16  *PackageName   = NULL;

  // The first call passes no buffer and a size of 0, only to learn the size needed.
  // EFI_BUFFER_TOO_SMALL is thus the expected answer, and any other status, success included, ends
  // without a description.
  EFI_STATUS  Status = Fmp->GetImageInfo (Fmp, &InfoSize, NULL, &Version, &Count, &DescriptorSize, &Package, &PackageName);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return NULL;
  }

  UINT8   *Descriptors = static_cast<UINT8 *>(PoolAllocZeroed (InfoSize));
  CHAR16  *Result      = NULL;
  if (Descriptors == NULL) {
    return NULL;
  }

  // InfoSize goes in as the size of the buffer and is then compared with the space the descriptors
  // need. Two descriptors of version 3, for example, need 2 * 112 = 224 bytes.
  Status = Fmp->GetImageInfo (Fmp, &InfoSize, reinterpret_cast<EFI_FIRMWARE_IMAGE_DESCRIPTOR *>(Descriptors), &Version,
                              &Count, &DescriptorSize, &Package, &PackageName);

  // Descriptors that do not fit in what the driver filled are not read.
  if (EFI_ERROR (Status) || (Version == 0) || (Version > kHighestDescriptorVersion) ||
      (static_cast<UINTN>(Count) * kDescriptorStrides[Version] > InfoSize))
  {
    // Result is still null here, so the function returns null after the cleanup. The version test
    // must come before the table lookup in the condition above, or an unknown version would index
    // past the table.
    goto Done;
  }

  // The chain stops at the first line that cannot be appended, and the images are then left out.
  if (AppendDumpText (&Result, DumpTextFmpInfoSize, static_cast<UINT64>(InfoSize)) &&
      AppendDumpText (&Result, DumpTextFmpDescriptorVersion, Version) &&
      AppendDumpText (&Result, DumpTextFmpDescriptorCount, static_cast<UINT32>(Count)) &&
      AppendDumpText (&Result, DumpTextFmpDescriptorSize, static_cast<UINT64>(DescriptorSize)) &&
      AppendDumpText (&Result, DumpTextFmpPackageVersion, Package) &&
      AppendDumpText (&Result, DumpTextFmpPackageVersionName, PackageName))
  {
    UINTN  Stride = kDescriptorStrides[Version];

    for (UINTN Index = 0; Index < Count; Index++) {
      // Descriptors is a byte pointer, so the offset is in bytes: with version 2, image 3 starts
      // at 3 * 96 = 288.
      if (!AppendDescriptor (&Result, Index, reinterpret_cast<CONST EFI_FIRMWARE_IMAGE_DESCRIPTOR *>(Descriptors + Index * Stride), Version)) {
        goto Done;
      }
    }

    // Runs last, so the remark about repeated ids follows the list of images.
    if (ImageIdsRepeat (Descriptors, Count, Stride)) {
      AppendDumpText (&Result, DumpTextFmpNotUnique);
    }
  }

Done:
  // Shared by success and failure once the buffer exists. The descriptors must stay allocated
  // until here, because the id comparison still reads them.
  PoolFree (Descriptors);
  if (PackageName != NULL) {
    PoolFree (PackageName);
  }

  return Result;
}

} // namespace HandleParsing
