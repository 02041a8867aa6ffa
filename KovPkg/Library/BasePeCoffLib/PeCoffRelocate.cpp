/** @file
  Applying an image's base relocations for the move from its linked base.

  The relocation blocks come from the image: every block and every target
  is checked to lie inside the loaded image before it is patched.
**/

#include "PeCoffInternal.h"

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>

namespace {

// Appends the value just written to the caller's fix-up record, aligned to
// its size.
VOID
RecordFixup (
  IN OUT IMAGE_LOAD_CONTEXT  *Context,
  IN OUT UINTN               *FixupOffset,
  IN     CONST VOID          *Value,
  IN     UINTN               Size
  )
{
  if (Context->FixupData == NULL) {
    return;
  }

  *FixupOffset = ALIGN_VALUE (*FixupOffset, Size);
  ASSERT (*FixupOffset + Size <= Context->FixupDataSize);
  CopyBytes ((UINT8 *)Context->FixupData + *FixupOffset, Value, Size);
  *FixupOffset += Size;
}

RETURN_STATUS
ApplyRelocation (
  IN OUT IMAGE_LOAD_CONTEXT  *Context,
  IN     UINT8               *Target,
  IN     UINT16              Type,
  IN     UINT64              Delta,
  IN OUT UINTN               *FixupOffset
  )
{
  switch (Type) {
    case EFI_IMAGE_REL_BASED_HIGH:
    case EFI_IMAGE_REL_BASED_LOW:
    {
      UINT16  Value;

      CopyBytes (&Value, Target, sizeof (Value));
      Value = (UINT16)(Value + ((Type == EFI_IMAGE_REL_BASED_HIGH) ? (UINT16)((UINT32)Delta >> 16) : (UINT16)Delta));
      CopyBytes (Target, &Value, sizeof (Value));
      RecordFixup (Context, FixupOffset, &Value, sizeof (Value));
      return RETURN_SUCCESS;
    }

    case EFI_IMAGE_REL_BASED_HIGHLOW:
    {
      UINT32  Value;

      CopyBytes (&Value, Target, sizeof (Value));
      Value += (UINT32)Delta;
      CopyBytes (Target, &Value, sizeof (Value));
      RecordFixup (Context, FixupOffset, &Value, sizeof (Value));
      return RETURN_SUCCESS;
    }

    case EFI_IMAGE_REL_BASED_DIR64:
    {
      UINT64  Value;

      CopyBytes (&Value, Target, sizeof (Value));
      Value += Delta;
      CopyBytes (Target, &Value, sizeof (Value));
      RecordFixup (Context, FixupOffset, &Value, sizeof (Value));
      return RETURN_SUCCESS;
    }

    default:
      return ImageFail (Context, IMAGE_ERROR_FAILED_RELOCATION, RETURN_UNSUPPORTED);
  }
}

UINTN
RelocationWidth (
  IN UINT16  Type
  )
{
  switch (Type) {
    case EFI_IMAGE_REL_BASED_HIGH:
    case EFI_IMAGE_REL_BASED_LOW:     return sizeof (UINT16);
    case EFI_IMAGE_REL_BASED_HIGHLOW: return sizeof (UINT32);
    case EFI_IMAGE_REL_BASED_DIR64:   return sizeof (UINT64);
    default:                          return 0;
  }
}

} // namespace

RETURN_STATUS
ImageRelocate (
  IN OUT IMAGE_LOAD_CONTEXT  *Context
  )
{
  IMAGE_LAYOUT   Layout;
  IMAGE_HEADERS  *Headers;
  UINT8          *Image;
  UINT64         Destination;
  UINT64         Delta;
  UINTN          Start;
  UINTN          End;
  UINTN          FixupOffset = 0;

  if (Context->NoRelocations) {
    return RETURN_SUCCESS;
  }

  //
  // The headers are read back from the loaded image, where the new base is
  // also written.
  //
  Image   = (UINT8 *)(UINTN)Context->ImageAddress;
  Headers = (IMAGE_HEADERS *)(Image + (Context->TeImage ? 0 : Context->PeHeaderOffset));
  {
    IMAGE_HEADERS  Copy;
    UINTN          Offset    = (UINTN)((UINT8 *)Headers - Image);
    UINTN          Available = (Offset < Context->SizeOfHeaders) ? Context->SizeOfHeaders - Offset : 0;

    //
    // The headers may be shorter than the largest form (a TE header, an
    // optional header with fewer directories): only their own bytes are
    // read, the directories they do not have stay zero.
    //
    ZeroBytes (&Copy, sizeof (Copy));
    CopyBytes (&Copy, Headers, MIN (sizeof (Copy), Available));
    ImageLayoutOf (Context, &Copy, &Layout);
  }

  Destination = (Context->LinkTarget != 0) ? Context->LinkTarget : Context->ImageAddress;
  Delta       = Destination - (Layout.LinkedBase + Layout.Adjustment);

  //
  // An image that runs where it was linked needs no write: it may lie in
  // memory that must not be written.
  //
  if (Delta == 0) {
    return RETURN_SUCCESS;
  }

  {
    UINT64  NewBase = Layout.LinkedBase + Delta;

    CopyBytes ((UINT8 *)Headers + Layout.ImageBaseFieldOffset, &NewBase, Layout.ImageBaseFieldSize);
  }

  if (Layout.Relocations.Size != 0) {
    if (!ImageRvaToOffset (Context, &Layout, Layout.Relocations.VirtualAddress, Layout.Relocations.Size, &Start)) {
      return ImageFail (Context, IMAGE_ERROR_FAILED_RELOCATION, RETURN_LOAD_ERROR);
    }

    End = Start + Layout.Relocations.Size;
    while (End - Start >= sizeof (EFI_IMAGE_BASE_RELOCATION)) {
      EFI_IMAGE_BASE_RELOCATION  Block;

      //
      // A TE image's page may start in the headers it stripped: only the
      // targets, checked below, must lie in the loaded image.
      //
      CopyBytes (&Block, Image + Start, sizeof (Block));
      if ((Block.SizeOfBlock < sizeof (Block)) || (Block.SizeOfBlock > End - Start) ||
          (Block.VirtualAddress > Context->ImageExtent + Layout.Adjustment))
      {
        return ImageFail (Context, IMAGE_ERROR_FAILED_RELOCATION, RETURN_LOAD_ERROR);
      }

      for (UINTN Entry = Start + sizeof (Block); Entry + sizeof (UINT16) <= Start + Block.SizeOfBlock; Entry += sizeof (UINT16)) {
        UINT16  Relocation;
        UINT16  Type;
        UINTN   Target;

        CopyBytes (&Relocation, Image + Entry, sizeof (Relocation));
        Type = Relocation >> 12;
        if (Type == EFI_IMAGE_REL_BASED_ABSOLUTE) {
          continue;
        }

        if (RelocationWidth (Type) == 0) {
          return ImageFail (Context, IMAGE_ERROR_FAILED_RELOCATION, RETURN_UNSUPPORTED);
        }

        //
        // No image relocates its own headers; a relocation that would is
        // refused, so that what reads the headers later reads them intact.
        //
        if (!ImageRvaToOffset (Context, &Layout, (UINT64)Block.VirtualAddress + (Relocation & 0xFFF), RelocationWidth (Type), &Target) ||
            (Target < Context->SizeOfHeaders))
        {
          return ImageFail (Context, IMAGE_ERROR_FAILED_RELOCATION, RETURN_LOAD_ERROR);
        }

        RETURN_STATUS  Status = ApplyRelocation (Context, Image + Target, Type, Delta, &FixupOffset);

        if (RETURN_ERROR (Status)) {
          return Status;
        }
      }

      Start += Block.SizeOfBlock;
    }
  }

  if (Context->LinkTarget != 0) {
    Context->EntryPoint = Context->EntryPoint - Context->ImageAddress + Context->LinkTarget;
  }

  return RETURN_SUCCESS;
}
