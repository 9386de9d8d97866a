#include <malloc.h>

#include "os/heap.h"

namespace tavelin {

// glibc returns only the top of its main heap by itself; this also releases the free pages
// inside it and in the heaps of other threads.
void give_back_free_heap() { malloc_trim(0); }

}  // namespace tavelin
