#include "app/main/MemoryPolicy.h"

namespace startup {

// This system's allocator gives large blocks back by itself.
void returnLargeBlocksToTheSystem() {}

} // namespace startup
