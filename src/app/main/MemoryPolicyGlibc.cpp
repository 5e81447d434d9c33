#include "app/main/MemoryPolicy.h"

#include <malloc.h>

namespace startup {

void returnLargeBlocksToTheSystem() {
  // A fixed threshold also turns off its adjustment upwards: every block of this size or more is
  // its own mapping, unmapped when freed. glibc's own starting value, kept.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

} // namespace startup
