/** @file
  The memory services of the boot services, the watchdog and
  ExitBootServices.
**/

#include "BootServicesInternal.h"

namespace Kov::Host {

// CurrentImage () goes along with the request, so the image that asks is determined here, at the
// time of the call. FreePages names no image: the address and the page count are all it passes on.
EFI_STATUS
HostFirmware::AllocatePages (
  IN     UINT32                Type,
  IN     UINT32                MemoryType,
  IN     UINTN                 Pages,
  IN OUT EFI_PHYSICAL_ADDRESS  *Memory
  )
{
  return mPages->AllocatePages (Type, MemoryType, Pages, Memory, CurrentImage ());
}

EFI_STATUS
HostFirmware::FreePages (
  IN EFI_PHYSICAL_ADDRESS  Memory,
  IN UINTN                 Pages
  )
{
  return mPages->FreePages (Memory, Pages);
}

// A caller normally comes twice: first with a small size to learn how much room the map takes,
// then with a buffer of that size. The map key is written only when the map itself is delivered.
EFI_STATUS
HostFirmware::GetMemoryMap (
  IN OUT UINTN                  *MemoryMapSize,
  OUT    EFI_MEMORY_DESCRIPTOR  *MemoryMap,
  OUT    UINTN                  *MapKey,
  OUT    UINTN                  *DescriptorSize,
  OUT    UINT32                 *DescriptorVersion
  )
{
  if (MemoryMapSize == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  //
  // The size and version are given even when the buffer is too small: a
  // caller sizes its buffer from them.
  //
  if (DescriptorSize != nullptr) {
    *DescriptorSize = kMemoryDescriptorSize;
  }

  if (DescriptorVersion != nullptr) {
    *DescriptorVersion = EFI_MEMORY_DESCRIPTOR_VERSION;
  }

  std::vector<EFI_MEMORY_DESCRIPTOR>  Map    = mPages->MemoryMap ();
  UINTN                               Needed = Map.size () * kMemoryDescriptorSize;

  // The size is tested before the buffer pointer, so a sizing call may pass a null buffer. With a
  // size of 0 and three descriptors it gets EFI_BUFFER_TOO_SMALL and 3 * kMemoryDescriptorSize; a
  // null buffer with a sufficient size is an invalid parameter.
  if (*MemoryMapSize < Needed) {
    *MemoryMapSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }

  if (MemoryMap == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  // Entries are kMemoryDescriptorSize apart, whatever sizeof (EFI_MEMORY_DESCRIPTOR) is, hence the
  // byte pointer. Callers have to step by the returned DescriptorSize too.
  auto  *Output = reinterpret_cast<UINT8 *> (MemoryMap);
  for (const EFI_MEMORY_DESCRIPTOR &Descriptor : Map) {
    std::memset (Output, 0, kMemoryDescriptorSize);
    std::memcpy (Output, &Descriptor, sizeof (Descriptor));
    Output += kMemoryDescriptorSize;
  }

  *MemoryMapSize = Needed;
  if (MapKey != nullptr) {
    *MapKey = mPages->MapKey ();
  }

  return EFI_SUCCESS;
}

EFI_STATUS
HostFirmware::AllocatePool (
  IN  UINT32  PoolType,
  IN  UINTN   Size,
  OUT VOID    **Buffer
  )
{
  return mPool->AllocatePool (PoolType, Size, Buffer, CurrentImage ());
}

EFI_STATUS
HostFirmware::FreePool (
  IN VOID  *Buffer
  )
{
  // The pool reports an overrun only by adding to its list, so the count before and after the free
  // tells whether this block was damaged; the new entry is then the last one. The status returned
  // is the pool's own, overrun or not.
  size_t      Overruns = mPool->Overruns ().size ();
  EFI_STATUS  Status   = mPool->FreePool (Buffer);

  if (mPool->Overruns ().size () != Overruns) {
    const POOL_BLOCK  &Block = mPool->Overruns ().back ();
    Tell ("FreePool: " + ImageName (const_cast<VOID *> (Block.Owner)) + " wrote past the end of its pool buffer at " +
          HexText (Block.Address) + " (" + std::to_string (Block.Size) + " bytes)");
  }

  return Status;
}

EFI_STATUS
HostFirmware::SetWatchdogTimer (
  IN UINTN         Timeout,
  IN UINT64        WatchdogCode,
  IN UINTN         DataSize,
  IN CONST CHAR16  *WatchdogData OPTIONAL
  )
{
  WATCHDOG_SETTING  Setting = { Timeout, WatchdogCode, {}, CurrentImage () };

  //
  // The data is a string, optionally followed by binary data; only the
  // string is kept, read no further than DataSize.
  //
  if (WatchdogData != nullptr) {
    // The division rounds down: a DataSize of 5 allows two characters, and the odd fifth byte is
    // not read.
    for (UINTN Index = 0; Index < DataSize / sizeof (CHAR16) && WatchdogData[Index] != u'\0'; Index++) {
      Setting.Data.push_back (WatchdogData[Index]);
    }
  }

  mWatchdog = std::move (Setting);
  return EFI_SUCCESS;
}

EFI_STATUS
HostFirmware::ExitBootServices (
  IN EFI_HANDLE  ImageHandle,
  IN UINTN       MapKey
  )
{
  // The refusal is the status the UEFI specification gives for a stale map key. A loader that
  // fetches a new map and tries again is therefore refused again, whatever key it brings.
  Tell ("ExitBootServices (image " + ImageName (ImageHandle) + ", map key " + HexText (MapKey) +
        ") refused: no operating system takes over on the test platform");
  return EFI_INVALID_PARAMETER;
}

} // namespace Kov::Host
