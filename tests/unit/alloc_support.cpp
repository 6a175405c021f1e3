#include "alloc_hook.h"

// Arms the allocation hook so that the next malloc fails; counting stops at
// the next allocs::start(). Used where a test makes one allocation fail.
void failFirstMalloc() {
    allocs::start();
    allocs::failAt(1);
}
