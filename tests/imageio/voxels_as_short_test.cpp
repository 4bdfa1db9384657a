/*
 * Checks how voxelsAsShort turns raw voxel bytes into shorts for the two accepted types, and the
 * exact message and status of the Failure it throws for others.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/failure.h"
#include "imageio/analyze.h"

TEST(VoxelsAsShort, KeepsSigned16AndWidensUnsigned8WithoutLoss)
{
    const std::vector<short> shorts{-32768, -1, 0, 255, 256, 32767};
    std::vector<unsigned char> raw(shorts.size() * sizeof(short));
    // Copying the object bytes gives raw the machine's own byte order, so the expected values hold
    // on any host.
    std::memcpy(raw.data(), shorts.data(), raw.size());
    EXPECT_EQ(voxelsAsShort(raw, analyzeTypeSigned16, shorts.size(), "a.hdr"), shorts);

    // 128..255 must not turn negative as a signed char would.
    const std::vector<unsigned char> bytes{0, 1, 127, 128, 200, 255};
    EXPECT_EQ(voxelsAsShort(bytes, analyzeTypeUnsigned8, bytes.size(), "a.hdr"),
              (std::vector<short>{0, 1, 127, 128, 200, 255}));
}

TEST(VoxelsAsShort, RefusesOtherTypesNamingTheFileAndTheCode)
{
    const std::vector<unsigned char> raw(16, 0);
    for (int type : {16, 8, 0}) {
        SCOPED_TRACE(type);
        try {
            voxelsAsShort(raw, type, 4, "brain.hdr");
            // Reached only if the call returns. It records a failure without leaving the test, so
            // the remaining types still run.
            ADD_FAILURE() << "no Failure thrown";
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()),
                      "\nError: brain.hdr holds voxels of type " + std::to_string(type) +
                          "; only types 2 (unsigned 8-bit) and 4 (signed 16-bit) can be processed.\n\n");
            EXPECT_EQ(failure.status(), exitFailure);
        }
    }
}
