#pragma once

namespace tavelin {

// Hands the free memory of the heap back to the system, where the allocator keeps it for later
// otherwise: worth it after a burst of work whose allocations are all gone again, so that a
// program that then only waits does not hold on to it. Costs a walk over the free memory.
void give_back_free_heap();

}  // namespace tavelin
