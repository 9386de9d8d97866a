#include <malloc.h>

#include "os/heap.h"

namespace tavelin {

// glibc returns only the top of its main heap by itself; this also releases the free pages
// inside it and in the heaps of other threads.
void give_back_free_heap() { malloc_trim(0); }

void keep_freed_memory_small() {
  // Fixed thresholds end the learning: a block of a mebibyte or more is mapped on its own and
  // unmapped when freed, and any heap gives back its free top past a mebibyte.
  constexpr int kLargeBlock = 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, kLargeBlock);
  mallopt(M_TRIM_THRESHOLD, kLargeBlock);
}

}  // namespace tavelin
