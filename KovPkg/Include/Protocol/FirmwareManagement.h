/** @file
  Firmware management: the firmware images of a device, their versions and
  attributes, and their update.
**/

#ifndef KOV_PROTOCOL_FIRMWARE_MANAGEMENT_H_
#define KOV_PROTOCOL_FIRMWARE_MANAGEMENT_H_

#include <Uefi/UefiBaseType.h>

// Lets a caller list, read, check and replace a device's firmware images through a table of
// function pointers that the device's driver fills in. GetImageInfo comes first: it writes an
// array of descriptors, and the ImageIndex in a descriptor is what GetImage, CheckImage and
// SetImage take to pick that image. The two package members deal with the images as one set.
// Caller and driver are built separately, so field order, widths and padding form the contract
// between them, and the static_asserts at the end check that layout at compile time.
inline constexpr EFI_GUID  gEfiFirmwareManagementProtocolGuid = {
  0x86C77A67, 0x0B97, 0x4633, { 0xA1, 0x87, 0x49, 0x10, 0x4D, 0x06, 0x85, 0xC7 }
};

typedef struct _EFI_FIRMWARE_MANAGEMENT_PROTOCOL EFI_FIRMWARE_MANAGEMENT_PROTOCOL;

// Ties the interface type to its GUID so that template code can get from one to the other. The
// forward declaration is enough here, because the specialization uses the type's name and not its
// size.
template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_FIRMWARE_MANAGEMENT_PROTOCOL> = gEfiFirmwareManagementProtocolGuid;

// Single-bit flags for the two attribute words of a descriptor. A bit in AttributesSetting has
// meaning only when the same bit is set in AttributesSupported: with supported 0x3 and setting 0x1
// the image is updatable and needs no reset, while nothing is said about authentication.
#define IMAGE_ATTRIBUTE_IMAGE_UPDATABLE          0x0000000000000001ULL
#define IMAGE_ATTRIBUTE_RESET_REQUIRED           0x0000000000000002ULL
#define IMAGE_ATTRIBUTE_AUTHENTICATION_REQUIRED  0x0000000000000004ULL
#define IMAGE_ATTRIBUTE_IN_USE                   0x0000000000000008ULL
#define IMAGE_ATTRIBUTE_UEFI_IMAGE               0x0000000000000010ULL
#define IMAGE_ATTRIBUTE_DEPENDENCY               0x0000000000000020ULL

// Belongs to the Compatibilities word; it shares its value with the updatable attribute, so the
// two words must not be mixed up.
#define IMAGE_COMPATIBILITY_CHECK_SUPPORTED  0x0000000000000001ULL

// Verdicts that CheckImage stores in its 32-bit ImageUpdatable. Each is a separate bit, so test
// them with a mask.
#define IMAGE_UPDATABLE_VALID           0x0000000000000001
#define IMAGE_UPDATABLE_INVALID         0x0000000000000002
#define IMAGE_UPDATABLE_INVALID_TYPE    0x0000000000000004
#define IMAGE_UPDATABLE_INVALID_OLD     0x0000000000000008
#define IMAGE_UPDATABLE_VALID_WITH_VENDOR_CODE  0x0000000000000010

// Number of the longest record layout below, the one that ends with Dependencies. A driver may
// report a lower version, and the fields added after that version must then not be read.
#define EFI_FIRMWARE_IMAGE_DESCRIPTOR_VERSION  4

// Consecutive codes for LastAttemptStatus, to be compared for equality: 0x3 is a code of its own
// and not 0x1 combined with 0x2.
#define LAST_ATTEMPT_STATUS_SUCCESS                        0x00000000
#define LAST_ATTEMPT_STATUS_ERROR_UNSUCCESSFUL             0x00000001
#define LAST_ATTEMPT_STATUS_ERROR_INSUFFICIENT_RESOURCES   0x00000002
#define LAST_ATTEMPT_STATUS_ERROR_INCORRECT_VERSION        0x00000003
#define LAST_ATTEMPT_STATUS_ERROR_INVALID_FORMAT           0x00000004
#define LAST_ATTEMPT_STATUS_ERROR_AUTH_ERROR               0x00000005
#define LAST_ATTEMPT_STATUS_ERROR_PWR_EVT_AC               0x00000006
#define LAST_ATTEMPT_STATUS_ERROR_PWR_EVT_BATT             0x00000007
#define LAST_ATTEMPT_STATUS_ERROR_UNSATISFIED_DEPENDENCIES 0x00000008

/// The dependency expression of an image, a byte-coded expression of
/// variable length.
typedef struct {
  // Stands for the first byte of the expression; sizeof gives 1 whatever the real length is.
  UINT8    Dependencies[1];
} EFI_FIRMWARE_IMAGE_DEP;

//
// One image.  The record grew with each descriptor version: version 1 ends
// after Compatibilities, version 2 after LowestSupportedImageVersion,
// version 3 after HardwareInstance.  A reader strides by the size of the
// version the driver reports, never by the size of this record.
//
typedef struct {
  UINT8                     ImageIndex;
  EFI_GUID                  ImageTypeId;
  // The alignas gives 32-bit builds, where a UINT64 may align to 4, the same offset as 64-bit
  // ones: the GUID ends at byte 20 and ImageId starts at 24.
  alignas (8) UINT64        ImageId;
  CHAR16                    *ImageIdName;
  UINT32                    Version;
  CHAR16                    *VersionName;
  UINTN                     Size;
  alignas (8) UINT64        AttributesSupported;
  alignas (8) UINT64        AttributesSetting;
  alignas (8) UINT64        Compatibilities;
  UINT32                    LowestSupportedImageVersion;
  UINT32                    LastAttemptVersion;
  UINT32                    LastAttemptStatus;
  alignas (8) UINT64        HardwareInstance;
  // A pointer, so the variable-length expression lies outside the record and the array stride
  // stays fixed.
  EFI_FIRMWARE_IMAGE_DEP    *Dependencies;
} EFI_FIRMWARE_IMAGE_DESCRIPTOR;

// The driver calls this back during SetImage with a percentage from 1 to 100; 0 means that it
// cannot report progress.
typedef
EFI_STATUS
(EFIAPI *EFI_FIRMWARE_MANAGEMENT_UPDATE_IMAGE_PROGRESS)(
  IN UINTN  Completion
  );

//
// A buffer too small gives EFI_BUFFER_TOO_SMALL with the size needed in
// *ImageInfoSize.  *PackageVersionName is allocated from pool by the
// callee; the caller frees it.
//
typedef
EFI_STATUS
(EFIAPI *EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GET_IMAGE_INFO)(
  IN     EFI_FIRMWARE_MANAGEMENT_PROTOCOL  *This,
  IN OUT UINTN                             *ImageInfoSize,
  IN OUT EFI_FIRMWARE_IMAGE_DESCRIPTOR     *ImageInfo,
  OUT    UINT32                            *DescriptorVersion,
  OUT    UINT8                             *DescriptorCount,
  OUT    UINTN                             *DescriptorSize,
  OUT    UINT32                            *PackageVersion,
  OUT    CHAR16                            **PackageVersionName
  );

// ImageSize holds the capacity of Image on entry and the size of the firmware image on return, so
// a call that fails for lack of room tells how much to allocate.
typedef
EFI_STATUS
(EFIAPI *EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GET_IMAGE)(
  IN     EFI_FIRMWARE_MANAGEMENT_PROTOCOL  *This,
  IN     UINT8                             ImageIndex,
  IN OUT VOID                              *Image,
  IN OUT UINTN                             *ImageSize
  );

// Progress may be null when the caller wants no reports. On failure *AbortReason may receive a
// string from pool, which the caller frees.
typedef
EFI_STATUS
(EFIAPI *EFI_FIRMWARE_MANAGEMENT_PROTOCOL_SET_IMAGE)(
  IN  EFI_FIRMWARE_MANAGEMENT_PROTOCOL               *This,
  IN  UINT8                                          ImageIndex,
  IN  CONST VOID                                     *Image,
  IN  UINTN                                          ImageSize,
  IN  CONST VOID                                     *VendorCode,
  IN  EFI_FIRMWARE_MANAGEMENT_UPDATE_IMAGE_PROGRESS  Progress,
  OUT CHAR16                                         **AbortReason
  );

// The status tells whether the check could be carried out; whether the image is acceptable is in
// *ImageUpdatable. Read both before going on to SetImage.
typedef
EFI_STATUS
(EFIAPI *EFI_FIRMWARE_MANAGEMENT_PROTOCOL_CHECK_IMAGE)(
  IN  EFI_FIRMWARE_MANAGEMENT_PROTOCOL  *This,
  IN  UINT8                             ImageIndex,
  IN  CONST VOID                        *Image,
  IN  UINTN                             ImageSize,
  OUT UINT32                            *ImageUpdatable
  );

typedef
EFI_STATUS
(EFIAPI *EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GET_PACKAGE_INFO)(
  IN  EFI_FIRMWARE_MANAGEMENT_PROTOCOL  *This,
  OUT UINT32                            *PackageVersion,
  OUT CHAR16                            **PackageVersionName,
  OUT UINT32                            *PackageVersionNameMaxLen,
  OUT UINT64                            *AttributesSupported,
  OUT UINT64                            *AttributesSetting
  );

typedef
EFI_STATUS
(EFIAPI *EFI_FIRMWARE_MANAGEMENT_PROTOCOL_SET_PACKAGE_INFO)(
  IN EFI_FIRMWARE_MANAGEMENT_PROTOCOL  *This,
  IN CONST VOID                        *Image,
  IN UINTN                             ImageSize,
  IN CONST VOID                        *VendorCode,
  IN UINT32                            PackageVersion,
  IN CONST CHAR16                      *PackageVersionName
  );

// The order of the members is the binary interface: a pointer moved or inserted here would make
// callers jump to the wrong driver routine.
struct _EFI_FIRMWARE_MANAGEMENT_PROTOCOL {
  EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GET_IMAGE_INFO      GetImageInfo;
  EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GET_IMAGE           GetImage;
  EFI_FIRMWARE_MANAGEMENT_PROTOCOL_SET_IMAGE           SetImage;
  EFI_FIRMWARE_MANAGEMENT_PROTOCOL_CHECK_IMAGE         CheckImage;
  EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GET_PACKAGE_INFO    GetPackageInfo;
  EFI_FIRMWARE_MANAGEMENT_PROTOCOL_SET_PACKAGE_INFO    SetPackageInfo;
};

// ImageIndex takes one byte, and the GUID's 4-byte alignment leaves three bytes of padding after
// it.
static_assert (OFFSET_OF (EFI_FIRMWARE_IMAGE_DESCRIPTOR, ImageTypeId) == 4, "EFI_FIRMWARE_IMAGE_DESCRIPTOR layout");
static_assert (OFFSET_OF (EFI_FIRMWARE_IMAGE_DESCRIPTOR, ImageIdName) == 32, "EFI_FIRMWARE_IMAGE_DESCRIPTOR layout");
// Four pointer-sized slots follow offset 32, the UINT32 Version filling one of them with its
// padding: 32 + 4 * 8 = 64 on 64-bit builds, 32 + 4 * 4 = 48 on 32-bit ones.
static_assert (OFFSET_OF (EFI_FIRMWARE_IMAGE_DESCRIPTOR, AttributesSupported) == 32 + 4 * sizeof (VOID *),
               "EFI_FIRMWARE_IMAGE_DESCRIPTOR layout");
static_assert (OFFSET_OF (EFI_FIRMWARE_IMAGE_DESCRIPTOR, LowestSupportedImageVersion) ==
               OFFSET_OF (EFI_FIRMWARE_IMAGE_DESCRIPTOR, AttributesSupported) + 24,
               "EFI_FIRMWARE_IMAGE_DESCRIPTOR layout");
// Three UINT32 fields take 12 bytes, and 4 bytes of padding bring HardwareInstance to a multiple
// of 8: from 88 to 104 on 64-bit builds.
static_assert (OFFSET_OF (EFI_FIRMWARE_IMAGE_DESCRIPTOR, HardwareInstance) ==
               OFFSET_OF (EFI_FIRMWARE_IMAGE_DESCRIPTOR, LowestSupportedImageVersion) + 16,
               "EFI_FIRMWARE_IMAGE_DESCRIPTOR layout");
// The exact size is checked for 64-bit builds: Dependencies starts at 112 and ends at 120. With
// 4-byte pointers the first test is true and the size is not compared.
static_assert ((sizeof (VOID *) == 4) || (sizeof (EFI_FIRMWARE_IMAGE_DESCRIPTOR) == 120), "EFI_FIRMWARE_IMAGE_DESCRIPTOR layout");
static_assert (sizeof (EFI_FIRMWARE_MANAGEMENT_PROTOCOL) == 6 * sizeof (VOID *), "EFI_FIRMWARE_MANAGEMENT_PROTOCOL layout");

#endif // KOV_PROTOCOL_FIRMWARE_MANAGEMENT_H_
