#include "common/memory_reuse.h"

#include <malloc.h>

void keepFreedMemoryForReuse()
{
    // Blocks below 1 GiB come from the heap, and the heap's free top is not given back below 1 GiB.
    constexpr int oneGibibyte = 1 << 30;
    mallopt(M_MMAP_THRESHOLD, oneGibibyte);
    mallopt(M_TRIM_THRESHOLD, oneGibibyte);
}
