#pragma once
// Heap allocations made through operator new so far in this process.

namespace physics_bench {
long allocationCount();
}
