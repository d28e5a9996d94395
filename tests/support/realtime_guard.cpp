#include "realtime_guard.h"

#include <cstdlib>
#include <new>

// The test executable is linked with --wrap for every allocation entry point, so
// each call lands here first and is counted when a guard is active on this thread.

namespace
{
thread_local int activeGuards = 0;
thread_local std::size_t guardedAllocations = 0;

inline void noteAllocation() noexcept
{
    if (activeGuards > 0)
        ++guardedAllocations;
}
} // namespace

namespace velatone::test
{
AllocationGuard::AllocationGuard() noexcept
    : startCount (guardedAllocations)
{
    ++activeGuards;
}

AllocationGuard::~AllocationGuard()
{
    --activeGuards;
}

std::size_t AllocationGuard::allocations() const noexcept
{
    return guardedAllocations - startCount;
}
} // namespace velatone::test

extern "C"
{
    void* __real_malloc (std::size_t);
    void* __real_calloc (std::size_t, std::size_t);
    void* __real_realloc (void*, std::size_t);
    int __real_posix_memalign (void**, std::size_t, std::size_t);
    void* __real_aligned_alloc (std::size_t, std::size_t);

    void* __real__Znwm (std::size_t);
    void* __real__Znam (std::size_t);
    void* __real__ZnwmRKSt9nothrow_t (std::size_t, const std::nothrow_t&) noexcept;
    void* __real__ZnamRKSt9nothrow_t (std::size_t, const std::nothrow_t&) noexcept;
    void* __real__ZnwmSt11align_val_t (std::size_t, std::align_val_t);
    void* __real__ZnamSt11align_val_t (std::size_t, std::align_val_t);
    void* __real__ZnwmSt11align_val_tRKSt9nothrow_t (std::size_t, std::align_val_t, const std::nothrow_t&) noexcept;
    void* __real__ZnamSt11align_val_tRKSt9nothrow_t (std::size_t, std::align_val_t, const std::nothrow_t&) noexcept;

    void* __wrap_malloc (std::size_t size);
    void* __wrap_calloc (std::size_t count, std::size_t size);
    void* __wrap_realloc (void* p, std::size_t size);
    int __wrap_posix_memalign (void** p, std::size_t alignment, std::size_t size);
    void* __wrap_aligned_alloc (std::size_t alignment, std::size_t size);
    void* __wrap__Znwm (std::size_t size);
    void* __wrap__Znam (std::size_t size);
    void* __wrap__ZnwmRKSt9nothrow_t (std::size_t size, const std::nothrow_t& t) noexcept;
    void* __wrap__ZnamRKSt9nothrow_t (std::size_t size, const std::nothrow_t& t) noexcept;
    void* __wrap__ZnwmSt11align_val_t (std::size_t size, std::align_val_t a);
    void* __wrap__ZnamSt11align_val_t (std::size_t size, std::align_val_t a);
    void* __wrap__ZnwmSt11align_val_tRKSt9nothrow_t (std::size_t size, std::align_val_t a, const std::nothrow_t& t) noexcept;
    void* __wrap__ZnamSt11align_val_tRKSt9nothrow_t (std::size_t size, std::align_val_t a, const std::nothrow_t& t) noexcept;

    void* __wrap_malloc (std::size_t size)
    {
        noteAllocation();
        return __real_malloc (size);
    }

    void* __wrap_calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __real_calloc (count, size);
    }

    void* __wrap_realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __real_realloc (p, size);
    }

    int __wrap_posix_memalign (void** p, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __real_posix_memalign (p, alignment, size);
    }

    void* __wrap_aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __real_aligned_alloc (alignment, size);
    }

    void* __wrap__Znwm (std::size_t size)
    {
        noteAllocation();
        return __real__Znwm (size);
    }

    void* __wrap__Znam (std::size_t size)
    {
        noteAllocation();
        return __real__Znam (size);
    }

    void* __wrap__ZnwmRKSt9nothrow_t (std::size_t size, const std::nothrow_t& t) noexcept
    {
        noteAllocation();
        return __real__ZnwmRKSt9nothrow_t (size, t);
    }

    void* __wrap__ZnamRKSt9nothrow_t (std::size_t size, const std::nothrow_t& t) noexcept
    {
        noteAllocation();
        return __real__ZnamRKSt9nothrow_t (size, t);
    }

    void* __wrap__ZnwmSt11align_val_t (std::size_t size, std::align_val_t a)
    {
        noteAllocation();
        return __real__ZnwmSt11align_val_t (size, a);
    }

    void* __wrap__ZnamSt11align_val_t (std::size_t size, std::align_val_t a)
    {
        noteAllocation();
        return __real__ZnamSt11align_val_t (size, a);
    }

    void* __wrap__ZnwmSt11align_val_tRKSt9nothrow_t (std::size_t size, std::align_val_t a, const std::nothrow_t& t) noexcept
    {
        noteAllocation();
        return __real__ZnwmSt11align_val_tRKSt9nothrow_t (size, a, t);
    }

    void* __wrap__ZnamSt11align_val_tRKSt9nothrow_t (std::size_t size, std::align_val_t a, const std::nothrow_t& t) noexcept
    {
        noteAllocation();
        return __real__ZnamSt11align_val_tRKSt9nothrow_t (size, a, t);
    }
}
