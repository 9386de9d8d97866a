#pragma once

namespace tavelin {

// Hands the free memory of the heap back to the system, where the allocator keeps it for later
// otherwise: worth it after a burst of work whose allocations are all gone again, so that a
// program that then only waits does not hold on to it. Costs a walk over the free memory.
void give_back_free_heap();

// For a program that runs for weeks: keeps the allocator from holding on to large blocks after
// they are freed. By default it learns from each large block freed to keep the next ones as
// large in its heaps, where a thread's heap gives back only what lies beyond tens of megabytes.
void keep_freed_memory_small();

}  // namespace tavelin
