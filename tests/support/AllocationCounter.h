#pragma once

namespace TestSupport
{
// The number of allocations through operator new made on the calling thread so
// far; the test program replaces operator new to count them.
long allocationsOnThisThread() noexcept;
} // namespace TestSupport
