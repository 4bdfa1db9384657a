// Fuzzes the ANALYZE reader as the pipeline uses it: header, image, geometry checks and the
// conversion to 16-bit voxels. The first 348 bytes of an input are the .hdr file, the rest the .img
// file. A refusal (Failure) is the expected end of a bad input; anything else escaping is a defect.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/failure.h"
#include "fuzz_input_file.h"
#include "imageio/input_volume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    silenceStandardOutput();
    constexpr std::size_t headerBytes = 348;
    const std::size_t headerPart = std::min(size, headerBytes);
    writeFuzzFile("volume.hdr", data, headerPart);
    const std::string stem = writeFuzzFile("volume.img", data + headerPart, size - headerPart);
    try {
        const InputVolume volume = readInputVolume(stem.substr(0, stem.size() - 4), "RAS");
        if (volume.voxels.size() != voxelCount(volume.grid)) {
            __builtin_trap();  // the reader must hand back exactly the voxels its geometry announces
        }
    } catch (const Failure&) {
        refusalOfABadInput();
    }
    return 0;
}
