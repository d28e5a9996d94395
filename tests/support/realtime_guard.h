#pragma once

#include <cstddef>

namespace velatone::test
{
/** Counts the heap allocations (malloc, calloc, realloc, aligned allocations and
    every form of operator new) that the current thread makes while it lives.
    Guards nest; the count is per guard.
*/
class AllocationGuard
{
public:
    AllocationGuard() noexcept;
    ~AllocationGuard();

    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

    std::size_t allocations() const noexcept;

private:
    std::size_t startCount;
};
} // namespace velatone::test
