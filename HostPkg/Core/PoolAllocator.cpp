/** @file
  The pool allocator of the arena.
**/

#include <Core/PoolAllocator.h>

#include <algorithm>
#include <cstring>

namespace Kov::Host {

namespace {

// Serves requests of any byte size from pages of the page allocator. Small blocks are carved from
// shared chunks that each hold one memory type, and larger ones get pages of their own. A guard of
// known bytes follows each block, and a free that finds it changed notes the block in mOverruns
// but still succeeds. mBlocks holds the record of each live block, in which a Chunk of zero marks
// a block with its own pages.
constexpr UINT64  kPoolAlignment = 8;
constexpr UINT64  kGuardSize     = 8;
constexpr UINT8   kGuardByte     = 0x5A;
constexpr UINT64  kChunkPages    = 16;
constexpr UINT64  kChunkSize     = kChunkPages << EFI_PAGE_SHIFT;

//
// Above this footprint a block gets pages of its own: carving it from a
// chunk would leave most of the chunk unusable.
//
constexpr UINT64  kLargestChunkBlock = kChunkSize / 4;

UINT8 *
GuardOf (
  const POOL_BLOCK  &Block
  )
{
  return static_cast<UINT8 *> (ArenaPointer (Block.Address)) + Block.Size;
}

bool
GuardIntact (
  const POOL_BLOCK  &Block,
  UINT64            Footprint
  )
{
  const UINT8  *Guard = GuardOf (Block);

  return std::all_of (Guard, Guard + (Footprint - Block.Size), [] (UINT8 Byte) { return Byte == kGuardByte; });
}

} // namespace

PoolAllocator::PoolAllocator (
  PageAllocator  &Pages
  ) : mPages (Pages)
{
}

PoolAllocator::~PoolAllocator ()
{
  // Blocks carved from a chunk are passed over here, because the second loop returns their pages
  // with the chunk.
  for (const auto &[Address, Record] : mBlocks) {
    if (Record.Chunk == 0) {
      mPages.Release (Address, EFI_SIZE_TO_PAGES (Record.Footprint), PAGE_USE::Pool);
    }
  }

  for (const auto &[Address, Chunk] : mChunks) {
    mPages.Release (Address, Chunk.Pages, PAGE_USE::Pool);
  }
}

EFI_STATUS
PoolAllocator::AllocatePool (
  IN  UINT32           PoolType,
  IN  UINTN            Size,
  OUT VOID             **Buffer,
  IN  OWNER_TAG        Owner
  )
{
  if (Buffer == nullptr || !IsAllocatableMemoryType (PoolType)) {
    return EFI_INVALID_PARAMETER;
  }

  // Bounding Size first keeps the rounding below from wrapping for sizes close to the largest
  // UINTN.
  if (Size > mPages.Arena ().Size ()) {
    return EFI_OUT_OF_RESOURCES;
  }

  // The guard covers the rounding gap as well: 13 bytes take a footprint of 16 + 8 = 24 and leave
  // 11 guard bytes. A size of zero still takes 8 bytes, so it gets an address of its own.
  UINT64                Footprint = ALIGN_VALUE (Size, kPoolAlignment) + kGuardSize;
  EFI_PHYSICAL_ADDRESS  Address   = 0;
  EFI_PHYSICAL_ADDRESS  Chunk     = 0;

  // A chunk has 65536 bytes, so the limit is 16384. A request of 16376 bytes just fits it, while
  // 16377 needs 16392 and gets five pages.
  if (Footprint > kLargestChunkBlock) {
    PAGE_REQUEST  Request = { AllocateAnyPages, PoolType, EFI_SIZE_TO_PAGES (Footprint), EFI_PAGE_SIZE, PAGE_USE::Pool,
                              Owner };
    if (EFI_ERROR (mPages.Allocate (Request, &Address))) {
      return EFI_OUT_OF_RESOURCES;
    }
  } else if (!CarveFromChunk (PoolType, Footprint, Address, Chunk)) {
    return EFI_OUT_OF_RESOURCES;
  }

  POOL_BLOCK  Block = { Address, Size, PoolType, Owner };

  std::memset (GuardOf (Block), kGuardByte, Footprint - Size);
  mBlocks[Address] = { Block, Footprint, Chunk };
  *Buffer          = ArenaPointer (Address);
  return EFI_SUCCESS;
}

EFI_STATUS
PoolAllocator::FreePool (
  IN VOID  *Buffer
  )
{
  auto  Found = mBlocks.find (ArenaAddress (Buffer));

  // Only the exact address handed out is accepted; a pointer into the middle of a block is not
  // found.
  if (Buffer == nullptr || Found == mBlocks.end ()) {
    return EFI_INVALID_PARAMETER;
  }

  // The record is copied because the erase below ends the life of the entry that Found refers to.
  BLOCK_RECORD  Record = Found->second;

  mBlocks.erase (Found);
  // The guard has to be read before the memory goes back, while nobody else can have been given
  // it.
  if (!GuardIntact (Record.Block, Record.Footprint)) {
    mOverruns.push_back (Record.Block);
  }

  if (Record.Chunk == 0) {
    mPages.Release (Record.Block.Address, EFI_SIZE_TO_PAGES (Record.Footprint), PAGE_USE::Pool);
    return EFI_SUCCESS;
  }

  //
  // A chunk with nothing left in it goes back to the page allocator, so
  // that pool memory of a type shows in the memory map only while in use.
  //
  POOL_CHUNK  &Chunk = mChunks.at (Record.Chunk);

  // The whole footprint is returned, not just Size; otherwise the total could never reach the size
  // of the chunk again.
  Chunk.Free.Add (Record.Block.Address, Record.Footprint);
  if (Chunk.Free.Total () == Chunk.Pages << EFI_PAGE_SHIFT) {
    mPages.Release (Record.Chunk, Chunk.Pages, PAGE_USE::Pool);
    mChunks.erase (Record.Chunk);
  }

  return EFI_SUCCESS;
}

const POOL_BLOCK *
PoolAllocator::Find (
  const VOID  *Buffer
  ) const
{
  auto  Found = mBlocks.find (ArenaAddress (Buffer));

  return (Found == mBlocks.end ()) ? nullptr : &Found->second.Block;
}

std::vector<POOL_BLOCK>
PoolAllocator::BlocksOwnedBy (
  OWNER_TAG  Owner
  ) const
{
  std::vector<POOL_BLOCK>  Owned;

  for (const auto &[Address, Record] : mBlocks) {
    if (Record.Block.Owner == Owner) {
      Owned.push_back (Record.Block);
    }
  }

  return Owned;
}

bool
PoolAllocator::CarveFromChunk (
  UINT32                Type,
  UINT64                Footprint,
  EFI_PHYSICAL_ADDRESS  &Address,
  EFI_PHYSICAL_ADDRESS  &Chunk
  )
{
  for (auto &[Start, Candidate] : mChunks) {
    // The address limit is left open because the free runs of a chunk already lie inside it.
    if (Candidate.Type == Type && Candidate.Free.Largest () >= Footprint &&
        Candidate.Free.FindHighest (Footprint, kPoolAlignment, MAX_UINT64, Address))
    {
      Candidate.Free.Take (Address, Footprint);
      Chunk = Start;
      return true;
    }
  }

  // A chunk can hold blocks of several owners, so its pages carry a null owner and ownership is
  // kept in each block's record.
  PAGE_REQUEST  Request = { AllocateAnyPages, Type, kChunkPages, EFI_PAGE_SIZE, PAGE_USE::Pool, nullptr };
  if (EFI_ERROR (mPages.Allocate (Request, &Chunk))) {
    return false;
  }

  POOL_CHUNK  &Fresh = mChunks[Chunk];

  Fresh.Type  = Type;
  Fresh.Pages = kChunkPages;
  Fresh.Free.Add (Chunk, kChunkSize);
  // The result needs no test: a fresh chunk is one free run of 65536 bytes, and footprints that
  // come here are at most a quarter of that.
  Fresh.Free.FindHighest (Footprint, kPoolAlignment, MAX_UINT64, Address);
  Fresh.Free.Take (Address, Footprint);
  return true;
}

} // namespace Kov::Host
