// Fuzzes the landmark model readers as the pipeline uses them: the header and tail, the template
// shapes built from the header, and the mean templates of each landmark. A refusal (Failure) is the
// expected end of a bad model; anything else escaping is a defect.
#include <array>
#include <cstddef>
#include <cstdint>

#include "common/failure.h"
#include "fuzz_input_file.h"
#include "landmarks/model_file.h"
#include "landmarks/search_regions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    silenceStandardOutput();
    const std::string path = writeFuzzFile("model.mdl", data, size);
    try {
        model_file_hdr header;
        model_file_tail tail;
        readModelHeaderAndTail(path, header, tail);
        // The pipeline fills lists of the stored sizes from the shapes: they must agree.
        for (const auto& [radius, height, size] : {std::array{header.RPradius, header.RPheight, header.RPsize},
                                                   std::array{header.ACradius, header.ACheight, header.ACsize},
                                                   std::array{header.PCradius, header.PCheight, header.PCsize}}) {
            if (defineTemplate(radius, height).di.size() != static_cast<std::size_t>(size)) {
                __builtin_trap();
            }
        }
        for (const Landmark landmark : {Landmark::RP, Landmark::AC, Landmark::PC}) {
            model_file_hdr detectorHeader;
            const std::vector<float> means = loadMeanTemplates(path, landmark, detectorHeader);
            if (means.size() != static_cast<std::size_t>(detectorHeader.nrot) *
                                    static_cast<std::size_t>(templateSizeOf(detectorHeader, landmark))) {
                __builtin_trap();
            }
        }
    } catch (const Failure&) {
    }
    return 0;
}
