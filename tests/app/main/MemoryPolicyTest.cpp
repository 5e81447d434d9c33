// Large blocks stay mappings of their own after one was freed, so freed photos and replies go back
// to the system instead of staying in a worker thread's heap.
#include "app/main/MemoryPolicy.h"

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define VISTREL_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VISTREL_OWN_ALLOCATOR 1
#endif

// glibc's allocator only: a sanitizer brings its own.
#if __has_include(<malloc.h>) && defined(__GLIBC__) && !defined(VISTREL_OWN_ALLOCATOR)
#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace {

// Through pointers the compiler cannot see through: a block that is freed unread may be left out.
void *(*volatile allocate)(std::size_t) = std::malloc;
void (*volatile release)(void *) = std::free;

// Mapped blocks in use now.
std::size_t mappedBlocks() { return mallinfo2().hblks; }

// Whether a block of `size` bytes, asked for after a larger one was freed, is a mapping of its own.
bool mappedAfterALargerOneWasFreed(std::size_t size) {
  void *large = allocate(4 * 1024 * 1024);
  std::memset(large, 1, 64);
  release(large); // left alone, glibc raises its threshold to this size here
  const std::size_t before = mappedBlocks();
  void *block = allocate(size);
  std::memset(block, 1, 64);
  const bool mapped = mappedBlocks() == before + 1;
  release(block);
  return mapped;
}

} // namespace

TEST(MemoryPolicy, BlocksOfAPhotosSizeStayMappingsOfTheirOwn) {
  startup::returnLargeBlocksToTheSystem();
  for (const std::size_t size : {std::size_t{300} * 1024, std::size_t{1200} * 1024})
    EXPECT_TRUE(mappedAfterALargerOneWasFreed(size)) << size << " bytes came from a heap";
  EXPECT_FALSE(mappedAfterALargerOneWasFreed(4 * 1024)) << "small blocks stay in the heap";
}
#else
TEST(MemoryPolicy, BlocksOfAPhotosSizeStayMappingsOfTheirOwn) { GTEST_SKIP() << "not glibc's allocator"; }
#endif
