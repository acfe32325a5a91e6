#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local long allocations = 0;
}

long TestSupport::allocationsOnThisThread() noexcept { return allocations; }

// Every other form of operator new (arrays, nothrow) goes through this one.
void* operator new (std::size_t size)
{
    ++allocations;

    if (void* memory = std::malloc (size != 0 ? size : 1))
        return memory;

    throw std::bad_alloc();
}

void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
