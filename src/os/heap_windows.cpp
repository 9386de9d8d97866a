#include <malloc.h>

#include "os/heap.h"

namespace tavelin {

void give_back_free_heap() { _heapmin(); }

// The Windows heap gives large blocks back to the system by itself.
void keep_freed_memory_small() {}

}  // namespace tavelin
