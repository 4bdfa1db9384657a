// Fuzzes the NIfTI-1 path of the input reader: a single .nii file through the header reader and the
// reader the pipeline uses (first volume, scaling, 16-bit conversion). A refusal (Failure) is the
// expected end of a bad file; anything else escaping is a defect.
#include <cstddef>
#include <cstdint>

#include "common/failure.h"
#include "fuzz_input_file.h"
#include "imageio/input_volume.h"
#include "imageio/nifti_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    silenceStandardOutput();
    const std::string path = writeFuzzFile("volume.nii", data, size);
    try {
        readNiftiHeaderGeometry(path);
    } catch (const Failure&) {
        refusalOfABadInput();
    }
    try {
        const InputVolume volume = readInputVolume(path, "RAS");
        if (volume.voxels.size() != voxelCount(volume.grid)) {
            __builtin_trap();  // the reader must hand back exactly the voxels its geometry announces
        }
    } catch (const Failure&) {
        refusalOfABadInput();
    }
    return 0;
}
