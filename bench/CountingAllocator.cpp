/*
 * Replaces the program's global operator new and delete with malloc and free, adding one to a
 * relaxed atomic per request, which AllocationCount reads back.
 */
#include "CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<std::uint64_t> g_allocations{0};
}

std::uint64_t Corvanth::Bench::AllocationCount()
{
    return g_allocations.load(std::memory_order_relaxed);
}

// Both sides use malloc and free, which the compiler cannot see through the replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for exhaustion here, so zero bytes become
    // one.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* pointer) noexcept
{
    std::free(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    std::free(pointer);
}
#pragma GCC diagnostic pop
