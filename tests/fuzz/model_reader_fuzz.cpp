// Fuzzes the landmark model reader as the pipeline uses it: the header and tail, the template shapes
// built from the header, and the mean templates of each landmark. A refusal (Failure) is the
// expected end of a bad model; anything else escaping is a defect.
#include <cstddef>
#include <cstdint>

#include "common/failure.h"
#include "fuzz_input_file.h"
#include "landmarks/model_file.h"
#include "landmarks/template_shape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    silenceStandardOutput();
    const std::string path = writeFuzzFile("model.mdl", data, size);
    try {
        const LandmarkModel model = readLandmarkModel(path);
        // The pipeline fills lists of the stored sizes from the shapes, and reads nrot templates of
        // each stored size: they must agree.
        for (const Landmark landmark : {Landmark::RP, Landmark::AC, Landmark::PC}) {
            const std::size_t size = static_cast<std::size_t>(templateSizeOf(model.header, landmark));
            if (templateOffsetsOf(model, landmark).di.size() != size ||
                meanTemplatesOf(model, landmark).size() != static_cast<std::size_t>(model.header.nrot) * size) {
                __builtin_trap();
            }
        }
    } catch (const Failure&) {
        refusalOfABadInput();
    }
    return 0;
}
