/** @file
  The test platform's "physical memory": one region of the host's address
  space, mapped at a fixed address below 4 GiB, readable, writable and
  executable.

  Addresses in the arena are identity mapped: the physical address an image
  sees is the host pointer, so values that images print or hand to each other
  are real.  The default place, 0x40000000, lies in the low memory that
  AddressSanitizer leaves to the program (everything below 0x7FFF8000).
**/

#ifndef HOST_CORE_MEMORY_ARENA_H_
#define HOST_CORE_MEMORY_ARENA_H_

#include <Uefi.h>

#include <memory>
#include <string>

namespace Kov::Host {

inline constexpr EFI_PHYSICAL_ADDRESS  kArenaDefaultBase = 0x40000000;
inline constexpr UINT64                kArenaDefaultSize = 512ULL * SIZE_1MB;

class MemoryArena {
public:
  /// Maps the arena at exactly [Base, Base + Size).  Both must be page
  /// aligned, the region must end below 4 GiB (below 0x7FFF8000 under
  /// AddressSanitizer) and must not overlap any existing mapping.  On
  /// failure returns null and says why in Error.
  static std::unique_ptr<MemoryArena>
  Create (
    EFI_PHYSICAL_ADDRESS  Base,
    UINT64                Size,
    std::string           &Error
    );

  ~MemoryArena ();
  MemoryArena (const MemoryArena &)            = delete;
  MemoryArena &operator= (const MemoryArena &) = delete;

  EFI_PHYSICAL_ADDRESS
  Base () const
  {
    return mBase;
  }

  UINT64
  Size () const
  {
    return mSize;
  }

  /// The first address past the arena.
  EFI_PHYSICAL_ADDRESS
  End () const
  {
    return mBase + mSize;
  }

  /// Whether [Address, Address + Length) lies wholly inside the arena.
  bool
  Contains (
    EFI_PHYSICAL_ADDRESS  Address,
    UINT64                Length
    ) const;

private:
  MemoryArena (
    EFI_PHYSICAL_ADDRESS  Base,
    UINT64                Size
    ) : mBase (Base), mSize (Size)
  {
  }

  EFI_PHYSICAL_ADDRESS    mBase;
  UINT64                  mSize;
};

/// The host pointer of an arena address (the mapping is the identity).
inline VOID *
ArenaPointer (
  EFI_PHYSICAL_ADDRESS  Address
  )
{
  return reinterpret_cast<VOID *> (static_cast<UINTN> (Address));
}

/// The arena address of a host pointer.
inline EFI_PHYSICAL_ADDRESS
ArenaAddress (
  const VOID  *Pointer
  )
{
  return reinterpret_cast<UINTN> (Pointer);
}

} // namespace Kov::Host

#endif // HOST_CORE_MEMORY_ARENA_H_
