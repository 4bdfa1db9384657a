#include <gtest/gtest.h>

#include <vector>

#include "common/failure.h"
#include "msp/mid_sagittal_plane.h"

namespace {

TEST(Msp, RefusesVolumesWithoutAHead)
{
    // Blank, constant, and two-valued volumes: the robust range of a small volume is its minimum
    // and maximum, and the strict clamp removes both, leaving nothing to search.
    struct Case {
        const char* name;
        short background, foreground;
    };
    const Case cases[] = {{"blank", 0, 0}, {"constant", 100, 100}, {"two values", 0, 800}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<short> volume(20 * 20 * 20, row.background);
        for (int n = 0; n < 4000; n += 3) {
            volume[static_cast<std::size_t>(n)] = row.foreground;
        }
        float a, b, c;
        try {
            msp(volume.data(), 20, 20, 20, 1.0f, 1.0f, 1.0f, a, b, c);
            ADD_FAILURE() << "no Failure thrown";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(),
                         "\nError: no head found in the volume: it is blank or of constant intensity.\n\n");
            EXPECT_EQ(failure.status(), 1);
        }
    }
}

TEST(ComputeTmsp, RefusesABlankVolumeInAnyOrientation)
{
    const std::vector<short> volume(10 * 12 * 14, 0);
    const dim geometry{10, 12, 14, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    float Tmsp[16];
    EXPECT_THROW(computeTmsp("RAS", volume.data(), geometry, Tmsp), Failure);
}

}  // namespace
