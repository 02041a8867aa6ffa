/** @file
  Pool memory of the arena: AllocatePool and FreePool of the boot services.

  Small blocks are carved from chunks of pages of the pool's memory type, so
  the memory map shows pool memory by type; large blocks get pages of their
  own.  Blocks are 8-byte aligned.  As with pages, the books are kept on the
  host side: FreePool of a pointer that AllocatePool did not return fails
  with EFI_INVALID_PARAMETER instead of corrupting anything.

  The bytes between the end of a block and the next 8-byte boundary, and
  eight more after it, hold a fill pattern that FreePool checks; a block
  whose pattern was overwritten is freed and listed in Overruns, so the
  platform can name the image that wrote past its buffer.
**/

#ifndef HOST_CORE_POOL_ALLOCATOR_H_
#define HOST_CORE_POOL_ALLOCATOR_H_

#include <Core/PageAllocator.h>

#include <map>
#include <vector>

namespace Kov::Host {

struct POOL_BLOCK {
  EFI_PHYSICAL_ADDRESS    Address;
  UINT64                  Size;     // as requested
  UINT32                  Type;     // an EFI_MEMORY_TYPE value
  OWNER_TAG               Owner;
};

class PoolAllocator {
public:
  explicit PoolAllocator (
    PageAllocator  &Pages
    );

  /// Gives every chunk back to the page allocator.
  ~PoolAllocator ();
  PoolAllocator (const PoolAllocator &)            = delete;
  PoolAllocator &operator= (const PoolAllocator &) = delete;

  /// PoolType is the raw value, as for AllocatePages.
  ///   EFI_INVALID_PARAMETER  PoolType invalid (as for AllocatePages) or
  ///                          Buffer null
  ///   EFI_OUT_OF_RESOURCES   no memory left
  /// A zero-byte block is a valid, distinct allocation.
  EFI_STATUS
  AllocatePool (
    IN  UINT32           PoolType,
    IN  UINTN            Size,
    OUT VOID             **Buffer,
    IN  OWNER_TAG        Owner = nullptr
    );

  ///   EFI_INVALID_PARAMETER  Buffer is not a block that AllocatePool returned
  ///                          (null, freed already, or inside a block)
  EFI_STATUS
  FreePool (
    IN VOID  *Buffer
    );

  /// The block that starts at Buffer, or null.
  const POOL_BLOCK *
  Find (
    const VOID  *Buffer
    ) const;

  /// The blocks Owner still holds, in address order.
  std::vector<POOL_BLOCK>
  BlocksOwnedBy (
    OWNER_TAG  Owner
    ) const;

  /// Blocks whose fill pattern FreePool found overwritten, oldest first.
  const std::vector<POOL_BLOCK> &
  Overruns () const
  {
    return mOverruns;
  }

private:
  struct POOL_CHUNK {
    UINT32             Type;
    UINT64             Pages;
    FreeRangeSet       Free;
  };

  struct BLOCK_RECORD {
    POOL_BLOCK              Block;
    UINT64                  Footprint;   // block, padding and pattern
    EFI_PHYSICAL_ADDRESS    Chunk;       // 0 for a block with pages of its own
  };

  bool
  CarveFromChunk (
    UINT32                Type,
    UINT64                Footprint,
    EFI_PHYSICAL_ADDRESS  &Address,
    EFI_PHYSICAL_ADDRESS  &Chunk
    );

  PageAllocator                                      &mPages;
  std::map<EFI_PHYSICAL_ADDRESS, POOL_CHUNK>         mChunks;
  std::map<EFI_PHYSICAL_ADDRESS, BLOCK_RECORD>       mBlocks;
  std::vector<POOL_BLOCK>                            mOverruns;
};

} // namespace Kov::Host

#endif // HOST_CORE_POOL_ALLOCATOR_H_
