/*
 * Turns a volume's raw voxel bytes into signed 16-bit voxels, copied or widened according to the
 * data type, and throws a Failure naming the file for other types.
 */
#include <algorithm>

#include "common/failure.h"
#include "imageio/analyze.h"

std::vector<short> voxelsAsShort(const std::vector<unsigned char>& raw, int type, std::size_t count,
                                 const std::string& file)
{
    std::vector<short> voxels(count);
    if (type == analyzeTypeSigned16) {
        // The bytes are copied as they lie, so raw must hold at least 2 * count of them, already
        // in the machine's byte order.
        std::copy_n(raw.begin(), count * sizeof(short), reinterpret_cast<unsigned char*>(voxels.data()));
    } else if (type == analyzeTypeUnsigned8) {
        // Every value 0..255 is representable: widening loses nothing.
        for (std::size_t v = 0; v < count; ++v) {
            voxels[v] = raw[v];
        }
    } else {
        throw Failure("\nError: " + file + " holds voxels of type " + std::to_string(type) +
                          "; only types 2 (unsigned 8-bit) and 4 (signed 16-bit) can be processed.\n\n",
                      exitFailure);
    }
    return voxels;
}
