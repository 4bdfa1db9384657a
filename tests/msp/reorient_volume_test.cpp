#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imageio/orientation.h"
#include "linalg/matrix.h"
#include "msp/mid_sagittal_plane.h"

namespace {

// A 3 x 4 x 5 volume whose value names its voxel: i + 10*j + 100*k.
std::vector<short> labelledVolume()
{
    std::vector<short> volume(60);
    for (int k = 0; k < 5; k++) {
        for (int j = 0; j < 4; j++) {
            for (int i = 0; i < 3; i++) {
                volume[static_cast<std::size_t>(k * 12 + j * 3 + i)] = static_cast<short>(i + 10 * j + 100 * k);
            }
        }
    }
    return volume;
}

// All 48 legal codes: one letter of each pair P/A, I/S, L/R, the pairs in any order.
std::vector<std::string> legalCodes()
{
    const std::string pairs[3] = {"PA", "IS", "LR"};
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    std::vector<std::string> codes;
    for (const auto& order : orders) {
        for (int signs = 0; signs < 8; signs++) {
            std::string code;
            for (int n = 0; n < 3; n++) {
                code += pairs[order[n]][(signs >> n) & 1];
            }
            codes.push_back(code);
        }
    }
    return codes;
}

TEST(ReorientVolume, PilIsAnExactCopy)
{
    const std::vector<short> volume = labelledVolume();
    Matrix4 P{};
    PILtransform("PIL", P.data());
    int nx, ny, nz;
    float dx, dy, dz;
    EXPECT_EQ(reorientVolume(volume.data(), 3, 4, 5, 0.5f, 1.0f, 2.0f, P.data(), nx, ny, nz, dx, dy, dz), volume);
    EXPECT_EQ(nx, 3);
    EXPECT_EQ(ny, 4);
    EXPECT_EQ(nz, 5);
    EXPECT_EQ(dx, 0.5f);
    EXPECT_EQ(dy, 1.0f);
    EXPECT_EQ(dz, 2.0f);
}

TEST(ReorientVolume, RasReadsEveryAxisFromItsLastVoxel)
{
    // RAS: PIL x = -j, y = -k, z = -i. Output voxel (i', j', k') is input (2 - k', 3 - i', 4 - j').
    const std::vector<short> volume = labelledVolume();
    Matrix4 P{};
    PILtransform("RAS", P.data());
    int nx, ny, nz;
    float dx, dy, dz;
    const std::vector<short> out =
        reorientVolume(volume.data(), 3, 4, 5, 0.5f, 1.0f, 2.0f, P.data(), nx, ny, nz, dx, dy, dz);
    EXPECT_EQ((std::array<int, 3>{nx, ny, nz}), (std::array<int, 3>{4, 5, 3}));
    EXPECT_EQ((std::array<float, 3>{dx, dy, dz}), (std::array<float, 3>{1.0f, 2.0f, 0.5f}));
    EXPECT_EQ(out[0], 2 + 30 + 400);                     // output (0, 0, 0): the input's last voxel
    EXPECT_EQ(out[1], 2 + 20 + 400);                     // one step along x' is one step back along j
    EXPECT_EQ(out[4 * 5 * 2 + 4 * 1 + 3], 0 + 0 + 300);  // output (3, 1, 2)
}

TEST(ReorientVolume, AFractionalEntryNamesItsAxisButStepsAsItsTruncation)
{
    // An entry of 0.5 is non-zero, so its column hands the size and spacing to that row's axis, while
    // as an integer step it is 0: every output voxel along that axis reads input column 0.
    const std::vector<short> volume = labelledVolume();
    Matrix4 P = identity4();
    P[0] = 0.5f;
    int nx, ny, nz;
    float dx, dy, dz;
    const std::vector<short> out =
        reorientVolume(volume.data(), 3, 4, 5, 0.5f, 1.0f, 2.0f, P.data(), nx, ny, nz, dx, dy, dz);
    EXPECT_EQ((std::array<int, 3>{nx, ny, nz}), (std::array<int, 3>{3, 4, 5}));
    EXPECT_EQ((std::array<float, 3>{dx, dy, dz}), (std::array<float, 3>{0.5f, 1.0f, 2.0f}));
    for (int k = 0; k < 5; k++) {
        for (int j = 0; j < 4; j++) {
            for (int i = 0; i < 3; i++) {
                ASSERT_EQ(out[static_cast<std::size_t>(k * 12 + j * 3 + i)], 10 * j + 100 * k)
                    << i << " " << j << " " << k;
            }
        }
    }
}

TEST(ReorientVolume, EveryLegalCodeCarriesEachVoxelToItsPilPosition)
{
    // Letter n of the code names where axis n runs; in PIL space P/A is x (A reversed), I/S is y
    // (S reversed), L/R is z (R reversed). A voxel at centred position p must land at P*p.
    const std::vector<short> volume = labelledVolume();
    const int sizes[3] = {3, 4, 5};
    for (const std::string& code : legalCodes()) {
        SCOPED_TRACE(code);
        Matrix4 P{};
        PILtransform(code, P.data());
        int outSize[3];
        float outSpacing[3];
        const std::vector<short> out =
            reorientVolume(volume.data(), 3, 4, 5, 0.5f, 1.0f, 2.0f, P.data(), outSize[0], outSize[1], outSize[2],
                           outSpacing[0], outSpacing[1], outSpacing[2]);
        const float spacings[3] = {0.5f, 1.0f, 2.0f};
        for (int n = 0; n < 3; n++) {
            const int axis = std::string("PAISLR").find(code[n]) / 2;
            EXPECT_EQ(outSize[axis], sizes[n]);
            EXPECT_EQ(outSpacing[axis], spacings[n]);
        }
        for (int k = 0; k < 5; k++) {
            for (int j = 0; j < 4; j++) {
                for (int i = 0; i < 3; i++) {
                    // Twice the centred index (whole numbers), carried by P.
                    const int doubled[3] = {2 * i - 2, 2 * j - 3, 2 * k - 4};
                    int target[3];
                    for (int r = 0; r < 3; r++) {
                        const float moved =
                            P[r * 4 + 0] * doubled[0] + P[r * 4 + 1] * doubled[1] + P[r * 4 + 2] * doubled[2];
                        target[r] = (static_cast<int>(moved) + outSize[r] - 1) / 2;
                    }
                    const std::size_t index =
                        (static_cast<std::size_t>(target[2]) * outSize[1] + target[1]) * outSize[0] + target[0];
                    ASSERT_EQ(out[index], i + 10 * j + 100 * k) << i << " " << j << " " << k;
                }
            }
        }
    }
}

}  // namespace
