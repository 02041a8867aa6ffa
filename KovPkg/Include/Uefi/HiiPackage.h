/** @file
  HII packages: the package header, the package-list header, the string
  package and its string blocks, with the handle and string-id types of the
  HII protocols.

  Packages are byte streams that images carry and the HII database copies;
  every record here is packed and its size fixed by static_asserts.  Records
  that end in a variable-length part declare it with one element; the real
  size comes from the record's length fields.
**/

#ifndef KOV_UEFI_HII_PACKAGE_H_
#define KOV_UEFI_HII_PACKAGE_H_

#include <Uefi/UefiBaseType.h>

/// A package list registered with the HII database.
typedef VOID    *EFI_HII_HANDLE;

/// The number of a string inside a package list; 0 is never a string.
typedef UINT16  EFI_STRING_ID;

typedef CHAR16  *EFI_STRING;

//
// Font styles (EFI_HII_FONT_STYLE) and the font description that the string
// protocol hands back with a string.
//
typedef UINT32  EFI_HII_FONT_STYLE;

#define EFI_HII_FONT_STYLE_NORMAL     0x00000000
#define EFI_HII_FONT_STYLE_BOLD       0x00000001
#define EFI_HII_FONT_STYLE_ITALIC     0x00000002
#define EFI_HII_FONT_STYLE_EMBOSS     0x00010000
#define EFI_HII_FONT_STYLE_OUTLINE    0x00020000
#define EFI_HII_FONT_STYLE_SHADOW     0x00040000
#define EFI_HII_FONT_STYLE_UNDERLINE  0x00080000
#define EFI_HII_FONT_STYLE_DBL_UNDER  0x00100000

typedef struct {
  EFI_HII_FONT_STYLE    FontStyle;
  UINT16                FontSize;
  CHAR16                FontName[1];
} EFI_FONT_INFO;

#pragma pack(push, 1)

//
// Every package starts with this header: a 24-bit length of the whole
// package (header included) and an 8-bit type.
//
typedef struct {
  UINT32    Length : 24;
  UINT32    Type   : 8;
} EFI_HII_PACKAGE_HEADER;

#define EFI_HII_PACKAGE_TYPE_ALL           0x00
#define EFI_HII_PACKAGE_TYPE_GUID          0x01
#define EFI_HII_PACKAGE_FORMS              0x02
#define EFI_HII_PACKAGE_STRINGS            0x04
#define EFI_HII_PACKAGE_FONTS              0x05
#define EFI_HII_PACKAGE_IMAGES             0x06
#define EFI_HII_PACKAGE_SIMPLE_FONTS       0x07
#define EFI_HII_PACKAGE_DEVICE_PATH        0x08
#define EFI_HII_PACKAGE_KEYBOARD_LAYOUT    0x09
#define EFI_HII_PACKAGE_ANIMATIONS         0x0A
#define EFI_HII_PACKAGE_END                0xDF
#define EFI_HII_PACKAGE_TYPE_SYSTEM_BEGIN  0xE0
#define EFI_HII_PACKAGE_TYPE_SYSTEM_END    0xFF

//
// A package list: this header, the packages one after another, and an end
// package (a bare header of length 4 and type EFI_HII_PACKAGE_END).
// PackageLength counts all of it.
//
typedef struct {
  EFI_GUID    PackageListGuid;
  UINT32      PackageLength;
} EFI_HII_PACKAGE_LIST_HEADER;

//
// String package: the header, its NUL-terminated ASCII RFC 4646 language
// (such as "en-US"), then string blocks from StringInfoOffset on, ended by
// an EFI_HII_SIBT_END block.  HdrSize is the header's size with the
// language; string ids count from 1 in block order.
//
typedef struct {
  EFI_HII_PACKAGE_HEADER    Header;
  UINT32                    HdrSize;
  UINT32                    StringInfoOffset;
  CHAR16                    LanguageWindow[16];
  EFI_STRING_ID             LanguageName;
  CHAR8                     Language[1];
} EFI_HII_STRING_PACKAGE_HDR;

//
// String blocks.  Each starts with its block type.
//
typedef struct {
  UINT8    BlockType;
} EFI_HII_STRING_BLOCK;

#define EFI_HII_SIBT_END                 0x00
#define EFI_HII_SIBT_STRING_SCSU         0x10
#define EFI_HII_SIBT_STRING_SCSU_FONT    0x11
#define EFI_HII_SIBT_STRINGS_SCSU        0x12
#define EFI_HII_SIBT_STRINGS_SCSU_FONT   0x13
#define EFI_HII_SIBT_STRING_UCS2         0x14
#define EFI_HII_SIBT_STRING_UCS2_FONT    0x15
#define EFI_HII_SIBT_STRINGS_UCS2        0x16
#define EFI_HII_SIBT_STRINGS_UCS2_FONT   0x17
#define EFI_HII_SIBT_DUPLICATE           0x20
#define EFI_HII_SIBT_SKIP2               0x21
#define EFI_HII_SIBT_SKIP1               0x22
#define EFI_HII_SIBT_EXT1                0x30
#define EFI_HII_SIBT_EXT2                0x31
#define EFI_HII_SIBT_EXT4                0x32
#define EFI_HII_SIBT_FONT                0x40

typedef struct {
  EFI_HII_STRING_BLOCK    Header;
} EFI_HII_SIBT_END_BLOCK;

typedef struct {
  EFI_HII_STRING_BLOCK    Header;
  UINT8                   StringText[1];
} EFI_HII_SIBT_STRING_SCSU_BLOCK;

typedef struct {
  EFI_HII_STRING_BLOCK    Header;
  UINT8                   FontIdentifier;
  UINT8                   StringText[1];
} EFI_HII_SIBT_STRING_SCSU_FONT_BLOCK;

typedef struct {
  EFI_HII_STRING_BLOCK    Header;
  UINT16                  StringCount;
  UINT8                   StringText[1];
} EFI_HII_SIBT_STRINGS_SCSU_BLOCK;

typedef struct {
  EFI_HII_STRING_BLOCK    Header;
  UINT8                   FontIdentifier;
  UINT16                  StringCount;
  UINT8                   StringText[1];
} EFI_HII_SIBT_STRINGS_SCSU_FONT_BLOCK;

typedef struct {
  EFI_HII_STRING_BLOCK    Header;
  CHAR16                  StringText[1];
} EFI_HII_SIBT_STRING_UCS2_BLOCK;

typedef struct {
  EFI_HII_STRING_BLOCK    Header;
  UINT8                   FontIdentifier;
  CHAR16                  StringText[1];
} EFI_HII_SIBT_STRING_UCS2_FONT_BLOCK;

typedef struct {
  EFI_HII_STRING_BLOCK    Header;
  UINT16                  StringCount;
  CHAR16                  StringText[1];
} EFI_HII_SIBT_STRINGS_UCS2_BLOCK;

typedef struct {
  EFI_HII_STRING_BLOCK    Header;
  UINT8                   FontIdentifier;
  UINT16                  StringCount;
  CHAR16                  StringText[1];
} EFI_HII_SIBT_STRINGS_UCS2_FONT_BLOCK;

/// The next string id repeats string StringId.
typedef struct {
  EFI_HII_STRING_BLOCK    Header;
  EFI_STRING_ID           StringId;
} EFI_HII_SIBT_DUPLICATE_BLOCK;

/// SkipCount string ids are not defined in this language.
typedef struct {
  EFI_HII_STRING_BLOCK    Header;
  UINT16                  SkipCount;
} EFI_HII_SIBT_SKIP2_BLOCK;

typedef struct {
  EFI_HII_STRING_BLOCK    Header;
  UINT8                   SkipCount;
} EFI_HII_SIBT_SKIP1_BLOCK;

//
// Extended blocks carry their own length (of the whole block) so that a
// reader can step over types it does not know.
//
typedef struct {
  EFI_HII_STRING_BLOCK    Header;
  UINT8                   BlockType2;
  UINT8                   Length;
} EFI_HII_SIBT_EXT1_BLOCK;

typedef struct {
  EFI_HII_STRING_BLOCK    Header;
  UINT8                   BlockType2;
  UINT16                  Length;
} EFI_HII_SIBT_EXT2_BLOCK;

typedef struct {
  EFI_HII_STRING_BLOCK    Header;
  UINT8                   BlockType2;
  UINT32                  Length;
} EFI_HII_SIBT_EXT4_BLOCK;

/// Font definition: an EXT2 block whose BlockType2 is EFI_HII_SIBT_FONT.
typedef struct {
  EFI_HII_SIBT_EXT2_BLOCK    Header;
  UINT8                      FontId;
  UINT16                     FontSize;
  EFI_HII_FONT_STYLE         FontStyle;
  CHAR16                     FontName[1];
} EFI_HII_SIBT_FONT_BLOCK;

#pragma pack(pop)

static_assert (sizeof (EFI_FONT_INFO) == 8, "EFI_FONT_INFO layout");
static_assert (sizeof (EFI_HII_PACKAGE_HEADER) == 4, "EFI_HII_PACKAGE_HEADER layout");
static_assert (sizeof (EFI_HII_PACKAGE_LIST_HEADER) == 20, "EFI_HII_PACKAGE_LIST_HEADER layout");
static_assert (sizeof (EFI_HII_STRING_PACKAGE_HDR) == 47, "EFI_HII_STRING_PACKAGE_HDR layout");
static_assert (OFFSET_OF (EFI_HII_STRING_PACKAGE_HDR, LanguageWindow) == 12, "EFI_HII_STRING_PACKAGE_HDR layout");
static_assert (OFFSET_OF (EFI_HII_STRING_PACKAGE_HDR, LanguageName) == 44, "EFI_HII_STRING_PACKAGE_HDR layout");
static_assert (OFFSET_OF (EFI_HII_STRING_PACKAGE_HDR, Language) == 46, "EFI_HII_STRING_PACKAGE_HDR layout");
static_assert (sizeof (EFI_HII_STRING_BLOCK) == 1, "EFI_HII_STRING_BLOCK layout");
static_assert (sizeof (EFI_HII_SIBT_END_BLOCK) == 1, "EFI_HII_SIBT_END_BLOCK layout");
static_assert (sizeof (EFI_HII_SIBT_STRING_SCSU_BLOCK) == 2, "EFI_HII_SIBT_STRING_SCSU_BLOCK layout");
static_assert (sizeof (EFI_HII_SIBT_STRING_SCSU_FONT_BLOCK) == 3, "EFI_HII_SIBT_STRING_SCSU_FONT_BLOCK layout");
static_assert (sizeof (EFI_HII_SIBT_STRINGS_SCSU_BLOCK) == 4, "EFI_HII_SIBT_STRINGS_SCSU_BLOCK layout");
static_assert (sizeof (EFI_HII_SIBT_STRINGS_SCSU_FONT_BLOCK) == 5, "EFI_HII_SIBT_STRINGS_SCSU_FONT_BLOCK layout");
static_assert (OFFSET_OF (EFI_HII_SIBT_STRING_UCS2_BLOCK, StringText) == 1, "EFI_HII_SIBT_STRING_UCS2_BLOCK layout");
static_assert (OFFSET_OF (EFI_HII_SIBT_STRING_UCS2_FONT_BLOCK, StringText) == 2,
               "EFI_HII_SIBT_STRING_UCS2_FONT_BLOCK layout");
static_assert (OFFSET_OF (EFI_HII_SIBT_STRINGS_UCS2_BLOCK, StringText) == 3, "EFI_HII_SIBT_STRINGS_UCS2_BLOCK layout");
static_assert (OFFSET_OF (EFI_HII_SIBT_STRINGS_UCS2_FONT_BLOCK, StringText) == 4,
               "EFI_HII_SIBT_STRINGS_UCS2_FONT_BLOCK layout");
static_assert (sizeof (EFI_HII_SIBT_DUPLICATE_BLOCK) == 3, "EFI_HII_SIBT_DUPLICATE_BLOCK layout");
static_assert (sizeof (EFI_HII_SIBT_SKIP2_BLOCK) == 3, "EFI_HII_SIBT_SKIP2_BLOCK layout");
static_assert (sizeof (EFI_HII_SIBT_SKIP1_BLOCK) == 2, "EFI_HII_SIBT_SKIP1_BLOCK layout");
static_assert (sizeof (EFI_HII_SIBT_EXT1_BLOCK) == 3, "EFI_HII_SIBT_EXT1_BLOCK layout");
static_assert (sizeof (EFI_HII_SIBT_EXT2_BLOCK) == 4, "EFI_HII_SIBT_EXT2_BLOCK layout");
static_assert (sizeof (EFI_HII_SIBT_EXT4_BLOCK) == 6, "EFI_HII_SIBT_EXT4_BLOCK layout");
static_assert (OFFSET_OF (EFI_HII_SIBT_FONT_BLOCK, FontStyle) == 7, "EFI_HII_SIBT_FONT_BLOCK layout");
static_assert (OFFSET_OF (EFI_HII_SIBT_FONT_BLOCK, FontName) == 11, "EFI_HII_SIBT_FONT_BLOCK layout");

#endif // KOV_UEFI_HII_PACKAGE_H_
