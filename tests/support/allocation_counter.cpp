/*
 * Replaces the global allocation operators with malloc and free, counting each request on the way;
 * a test compares the count before and after the code it watches.
 */
#include "support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Every plain form of new and delete is replaced, so allocation and release always pair up.
namespace {
// Atomic because threads may allocate at the same time.
std::atomic<std::size_t> allocation_count{0};

void *allocate(std::size_t size)
{
    allocation_count++;
    // malloc(0) may return null, which operator new would take for exhausted memory and throw, so
    // an empty request asks for one byte.
    return std::malloc(size ? size : 1);
}
}  // namespace

std::size_t allocations_so_far() { return allocation_count.load(); }

void *operator new(std::size_t size)
{
    if (void *p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
