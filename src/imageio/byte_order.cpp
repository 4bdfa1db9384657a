/*
 * Reorders bytes in place: 1 2 3 4 becomes 4 3 2 1 with swapByteOrder, 2 1 4 3 with swapN.
 */
#include <utility>

#include "imageio/analyze.h"

void swapByteOrder(char* bytes, int n)
{
    for (int low = 0, high = n - 1; low < high; ++low, --high) {
        std::swap(bytes[low], bytes[high]);
    }
}

void swapN(char* bytes, int byteCount)
{
    for (int pair = 0; pair + 1 < byteCount; pair += 2) {
        std::swap(bytes[pair], bytes[pair + 1]);
    }
}
