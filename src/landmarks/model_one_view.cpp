#include <cstddef>

#include "landmarks/model_file.h"

namespace {

// The mean over the training views of one landmark's store (ntrain views of `count` values each): the
// same double sums, in the same order of views, and the same division and rounding to float as the
// model reader's mean templates.
std::vector<float> meanOverViews(const std::vector<float>& store, int ntrain, std::size_t count)
{
    std::vector<double> sums(count, 0.0);
    for (std::size_t view = 0; view < static_cast<std::size_t>(ntrain); view++) {
        for (std::size_t index = 0; index < count; index++) {
            sums[index] += store[view * count + index];
        }
    }
    std::vector<float> means(count);
    for (std::size_t index = 0; index < count; index++) {
        means[index] = static_cast<float>(sums[index] / ntrain);
    }
    return means;
}

}  // namespace

OneViewModel oneViewForm(const model_file_hdr& header, const ModelPatterns& patterns)
{
    const auto count = [&](Landmark landmark) {
        return static_cast<std::size_t>(header.nrot) * static_cast<std::size_t>(templateSizeOf(header, landmark));
    };
    OneViewModel oneView;
    oneView.header = header;
    oneView.header.ntrain = 1;
    oneView.patterns.rp = meanOverViews(patterns.rp, header.ntrain, count(Landmark::RP));
    oneView.patterns.ac = meanOverViews(patterns.ac, header.ntrain, count(Landmark::AC));
    oneView.patterns.pc = meanOverViews(patterns.pc, header.ntrain, count(Landmark::PC));
    return oneView;
}
