#include "imageio/input_volume.h"

#include "common/failure.h"
#include "imageio/analyze.h"

std::vector<short> readInputVolume(const std::string& name, dim& geometry, int verbose)
{
    int type = 0;
    const std::optional<std::vector<unsigned char>> raw = read_analyze_image(name, geometry, type, verbose);
    if (!raw) {
        throw Failure("\nError: I could not read the input image.\n\n", exitFailure);
    }
    return voxelsAsShort(*raw, type, voxelCount(geometry), name);
}
