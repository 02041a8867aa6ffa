/** @file
  A small arena and its page allocator, fresh for every test.
**/

#ifndef HOST_CORE_TEST_ARENA_FIXTURE_H_
#define HOST_CORE_TEST_ARENA_FIXTURE_H_

#include <Core/PageAllocator.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Kov::Host::Test {

inline constexpr UINT64  kTestArenaPages = 256;

class ArenaFixture : public ::testing::Test {
protected:
  void
  SetUp () override
  {
    std::string  Error;

    Arena = MemoryArena::Create (kArenaDefaultBase, kTestArenaPages << EFI_PAGE_SHIFT, Error);
    ASSERT_NE (Arena, nullptr) << Error;
    Pages = std::make_unique<PageAllocator> (*Arena);
  }

  void
  TearDown () override
  {
    Pages.reset ();
    Arena.reset ();
  }

  /// The memory map as (type, pages) pairs, which is what most checks need.
  std::vector<std::pair<UINT32, UINT64>>
  MapSummary () const
  {
    std::vector<std::pair<UINT32, UINT64>>  Summary;

    for (const EFI_MEMORY_DESCRIPTOR &Descriptor : Pages->MemoryMap ()) {
      Summary.emplace_back (Descriptor.Type, Descriptor.NumberOfPages);
    }

    return Summary;
  }

  std::unique_ptr<MemoryArena>      Arena;
  std::unique_ptr<PageAllocator>    Pages;
};

} // namespace Kov::Host::Test

#endif // HOST_CORE_TEST_ARENA_FIXTURE_H_
