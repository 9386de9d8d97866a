#include <malloc.h>

#include "os/heap.h"

namespace tavelin {

void give_back_free_heap() { _heapmin(); }

}  // namespace tavelin
