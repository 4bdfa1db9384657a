// Fuzzes the trainer's training list reader. A refusal (Failure) is the expected end of a bad list;
// anything else escaping is a defect.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/failure.h"
#include "fuzz_input_file.h"
#include "imageio/orientation.h"
#include "train/training_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    silenceStandardOutput();
    const std::string path = writeFuzzFile("training.list", data, size);
    try {
        for (const TrainingEntry& entry : readTrainingList(path)) {
            // What the trainer goes on with must be usable as it stands.
            if (entry.volumePath.empty() || !isOrientationCodeValid(entry.orientationCode) || entry.ac == entry.pc) {
                __builtin_trap();
            }
            for (int axis = 0; axis < 3; axis++) {
                if (!std::isfinite(entry.ac[axis]) || !std::isfinite(entry.pc[axis])) {
                    __builtin_trap();
                }
            }
        }
    } catch (const Failure&) {
        refusalOfABadInput();
    }
    return 0;
}
