/** @file
  Simple file system and the file protocol: a volume opened to its root
  directory, and open files and directories with their members.

  The file protocol is revision 2: the blocking members of revision 1
  followed by the token-based ones (OpenEx, ReadEx, WriteEx, FlushEx).  A
  caller that only knows revision 1 must check Revision before using them.
**/

#ifndef KOV_PROTOCOL_SIMPLE_FILE_SYSTEM_H_
#define KOV_PROTOCOL_SIMPLE_FILE_SYSTEM_H_

#include <Uefi.h>

inline constexpr EFI_GUID  gEfiSimpleFileSystemProtocolGuid = {
  0x964E5B22, 0x6459, 0x11D2, { 0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B }
};

typedef struct _EFI_SIMPLE_FILE_SYSTEM_PROTOCOL EFI_SIMPLE_FILE_SYSTEM_PROTOCOL;
typedef struct _EFI_FILE_PROTOCOL EFI_FILE_PROTOCOL;
typedef EFI_FILE_PROTOCOL *EFI_FILE_HANDLE;

#define EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_REVISION  0x00010000

typedef
EFI_STATUS
(EFIAPI *EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_OPEN_VOLUME)(
  IN  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL  *This,
  OUT EFI_FILE_PROTOCOL                **Root
  );

struct _EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
  alignas (8) UINT64                             Revision;
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_OPEN_VOLUME    OpenVolume;
};

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL> = gEfiSimpleFileSystemProtocolGuid;

static_assert (OFFSET_OF (EFI_SIMPLE_FILE_SYSTEM_PROTOCOL, OpenVolume) == 8, "EFI_SIMPLE_FILE_SYSTEM_PROTOCOL layout");
static_assert (sizeof (EFI_SIMPLE_FILE_SYSTEM_PROTOCOL) == 16, "EFI_SIMPLE_FILE_SYSTEM_PROTOCOL layout");

//
// Open modes and file attributes.
//
#define EFI_FILE_MODE_READ    0x0000000000000001ULL
#define EFI_FILE_MODE_WRITE   0x0000000000000002ULL
#define EFI_FILE_MODE_CREATE  0x8000000000000000ULL

#define EFI_FILE_READ_ONLY   0x0000000000000001ULL
#define EFI_FILE_HIDDEN      0x0000000000000002ULL
#define EFI_FILE_SYSTEM      0x0000000000000004ULL
#define EFI_FILE_RESERVED    0x0000000000000008ULL
#define EFI_FILE_DIRECTORY   0x0000000000000010ULL
#define EFI_FILE_ARCHIVE     0x0000000000000020ULL
#define EFI_FILE_VALID_ATTR  0x0000000000000037ULL

#define EFI_FILE_PROTOCOL_REVISION         0x00010000
#define EFI_FILE_PROTOCOL_REVISION2        0x00020000
#define EFI_FILE_PROTOCOL_LATEST_REVISION  EFI_FILE_PROTOCOL_REVISION2

//
// SetPosition to this value moves to the end of the file.
//
#define EFI_FILE_POSITION_END_OF_FILE  0xFFFFFFFFFFFFFFFFULL

//
// The token of the asynchronous members: Event is signalled when the
// request completes with Status.
//
typedef struct {
  EFI_EVENT     Event;
  EFI_STATUS    Status;
  UINTN         BufferSize;
  VOID          *Buffer;
} EFI_FILE_IO_TOKEN;

static_assert (sizeof (EFI_FILE_IO_TOKEN) == 4 * sizeof (VOID *), "EFI_FILE_IO_TOKEN layout");

typedef
EFI_STATUS
(EFIAPI *EFI_FILE_OPEN)(
  IN  EFI_FILE_PROTOCOL  *This,
  OUT EFI_FILE_PROTOCOL  **NewHandle,
  IN  CONST CHAR16       *FileName,
  IN  UINT64             OpenMode,
  IN  UINT64             Attributes
  );

typedef
EFI_STATUS
(EFIAPI *EFI_FILE_CLOSE)(
  IN EFI_FILE_PROTOCOL  *This
  );

/// Deletes the file and closes the handle, also when the deletion fails
/// (EFI_WARN_DELETE_FAILURE).
typedef
EFI_STATUS
(EFIAPI *EFI_FILE_DELETE)(
  IN EFI_FILE_PROTOCOL  *This
  );

/// On a directory each call returns one EFI_FILE_INFO entry, and a size of
/// 0 at the end; EFI_BUFFER_TOO_SMALL reports the size the entry needs.
typedef
EFI_STATUS
(EFIAPI *EFI_FILE_READ)(
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *BufferSize,
  OUT    VOID               *Buffer
  );

typedef
EFI_STATUS
(EFIAPI *EFI_FILE_WRITE)(
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *BufferSize,
  IN     VOID               *Buffer
  );

typedef
EFI_STATUS
(EFIAPI *EFI_FILE_GET_POSITION)(
  IN  EFI_FILE_PROTOCOL  *This,
  OUT UINT64             *Position
  );

typedef
EFI_STATUS
(EFIAPI *EFI_FILE_SET_POSITION)(
  IN EFI_FILE_PROTOCOL  *This,
  IN UINT64             Position
  );

typedef
EFI_STATUS
(EFIAPI *EFI_FILE_GET_INFO)(
  IN     EFI_FILE_PROTOCOL  *This,
  IN     CONST EFI_GUID     *InformationType,
  IN OUT UINTN              *BufferSize,
  OUT    VOID               *Buffer
  );

typedef
EFI_STATUS
(EFIAPI *EFI_FILE_SET_INFO)(
  IN EFI_FILE_PROTOCOL  *This,
  IN CONST EFI_GUID     *InformationType,
  IN UINTN              BufferSize,
  IN VOID               *Buffer
  );

typedef
EFI_STATUS
(EFIAPI *EFI_FILE_FLUSH)(
  IN EFI_FILE_PROTOCOL  *This
  );

typedef
EFI_STATUS
(EFIAPI *EFI_FILE_OPEN_EX)(
  IN     EFI_FILE_PROTOCOL  *This,
  OUT    EFI_FILE_PROTOCOL  **NewHandle,
  IN     CONST CHAR16       *FileName,
  IN     UINT64             OpenMode,
  IN     UINT64             Attributes,
  IN OUT EFI_FILE_IO_TOKEN  *Token
  );

typedef
EFI_STATUS
(EFIAPI *EFI_FILE_READ_EX)(
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT EFI_FILE_IO_TOKEN  *Token
  );

typedef
EFI_STATUS
(EFIAPI *EFI_FILE_WRITE_EX)(
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT EFI_FILE_IO_TOKEN  *Token
  );

typedef
EFI_STATUS
(EFIAPI *EFI_FILE_FLUSH_EX)(
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT EFI_FILE_IO_TOKEN  *Token
  );

struct _EFI_FILE_PROTOCOL {
  alignas (8) UINT64       Revision;
  EFI_FILE_OPEN            Open;
  EFI_FILE_CLOSE           Close;
  EFI_FILE_DELETE          Delete;
  EFI_FILE_READ            Read;
  EFI_FILE_WRITE           Write;
  EFI_FILE_GET_POSITION    GetPosition;
  EFI_FILE_SET_POSITION    SetPosition;
  EFI_FILE_GET_INFO        GetInfo;
  EFI_FILE_SET_INFO        SetInfo;
  EFI_FILE_FLUSH           Flush;
  EFI_FILE_OPEN_EX         OpenEx;
  EFI_FILE_READ_EX         ReadEx;
  EFI_FILE_WRITE_EX        WriteEx;
  EFI_FILE_FLUSH_EX        FlushEx;
};

static_assert (sizeof (EFI_FILE_PROTOCOL) == 8 + 14 * sizeof (VOID *), "EFI_FILE_PROTOCOL layout");
static_assert (OFFSET_OF (EFI_FILE_PROTOCOL, Read) == 8 + 3 * sizeof (VOID *), "EFI_FILE_PROTOCOL layout");
static_assert (OFFSET_OF (EFI_FILE_PROTOCOL, Flush) == 8 + 9 * sizeof (VOID *), "EFI_FILE_PROTOCOL layout");
static_assert (OFFSET_OF (EFI_FILE_PROTOCOL, FlushEx) == 8 + 13 * sizeof (VOID *), "EFI_FILE_PROTOCOL layout");

#endif // KOV_PROTOCOL_SIMPLE_FILE_SYSTEM_H_
