/** @file
  Mapping the arena.
**/

#include <Core/MemoryArena.h>

#include "StringFormat.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstring>

namespace Kov::Host {

namespace {

#if defined (__has_feature)
#if __has_feature (address_sanitizer)
#define HOST_ARENA_UNDER_ASAN  1
#endif
#endif

//
// AddressSanitizer's shadow of low memory starts at 0x7FFF8000 on x86-64
// Linux; below that the address space is the program's.
//
#if defined (HOST_ARENA_UNDER_ASAN)
constexpr EFI_PHYSICAL_ADDRESS  kArenaLimit = 0x7FFF8000;
#else
constexpr EFI_PHYSICAL_ADDRESS  kArenaLimit = SIZE_4GB;
#endif

} // namespace

std::unique_ptr<MemoryArena>
MemoryArena::Create (
  EFI_PHYSICAL_ADDRESS  Base,
  UINT64                Size,
  std::string           &Error
  )
{
  if (((Base | Size) & EFI_PAGE_MASK) != 0 || Size == 0 || Base == 0) {
    Error = "the arena needs a nonzero page-aligned base and size (base " + Hex (Base) + ", size " + Hex (Size) + ")";
    return nullptr;
  }

  if (Base >= kArenaLimit || Size > kArenaLimit - Base) {
    Error = "the arena [" + Hex (Base) + ", " + Hex (Base + Size) + ") must end at or below " + Hex (kArenaLimit);
    return nullptr;
  }

  //
  // MAP_FIXED_NOREPLACE fails instead of silently replacing whatever the
  // process already has there (its heap, a library, a sanitizer's tables).
  // Images run from the arena, hence PROT_EXEC.
  //
  VOID  *Mapped = mmap (ArenaPointer (Base), Size, PROT_READ | PROT_WRITE | PROT_EXEC,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE | MAP_NORESERVE, -1, 0);
  if (Mapped == MAP_FAILED) {
    Error = "cannot map the arena at " + Hex (Base) + " (size " + Hex (Size) + "): " + std::strerror (errno);
    return nullptr;
  }

  //
  // Kernels older than 4.17 take the flag as a mere hint and map elsewhere.
  //
  if (ArenaAddress (Mapped) != Base) {
    munmap (Mapped, Size);
    Error = "the arena could not be placed at " + Hex (Base);
    return nullptr;
  }

  return std::unique_ptr<MemoryArena> (new MemoryArena (Base, Size));
}

MemoryArena::~MemoryArena ()
{
  munmap (ArenaPointer (mBase), mSize);
}

bool
MemoryArena::Contains (
  EFI_PHYSICAL_ADDRESS  Address,
  UINT64                Length
  ) const
{
  return Address >= mBase && Address <= End () && Length <= End () - Address;
}

} // namespace Kov::Host
