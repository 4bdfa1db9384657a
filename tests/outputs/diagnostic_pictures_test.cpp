/*
 * Checks the marks drawn on the sagittal and axial pictures and the image files written from them.
 * The drawing routines are tried first on tiny blank images, compared as text so that a failure
 * shows the shape. The picture tests then build views from a volume whose values encode position,
 * so an unmarked pixel tells which voxel it was sampled from. Marks take the picture's largest
 * value, so an expected drawing also shows a pixel that holds this value by itself. The last test
 * saves both pictures and reads them back.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "../support/scratch_folder.h"
#include "imageio/analyze.h"
#include "landmarks/diagnostic_views.h"
#include "linalg/matrix.h"
#include "outputs/diagnostic_pictures.h"

namespace {

// Pictures drawn as text, row j = 0 first: '#' for a pixel at the mark value, '.' for any other.
std::vector<std::string> marked(const std::vector<short>& image, int nx, int ny, short mark)
{
    std::vector<std::string> rows;
    for (int j = 0; j < ny; j++) {
        std::string row;
        for (int i = 0; i < nx; i++) {
            row += image[static_cast<std::size_t>(j) * nx + i] == mark ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

// A 9 x 9 x 9 volume of 1 mm voxels whose every value tells its position: 10 i + j + 100 k. With
// Tmsp = identity the volume is already in the levelled mid-sagittal space.
struct PositionVolume {
    // The grid has to stay declared before voxels: members are initialised in declaration order,
    // and the constructor sizes voxels from the grid.
    dim grid{9, 9, 9, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    std::vector<short> voxels;
    PositionVolume() : voxels(voxelCount(grid))
    {
        for (int k = 0; k < 9; k++) {
            for (int j = 0; j < 9; j++) {
                for (int i = 0; i < 9; i++) {
                    // Indices stay below 10, so the decimal digits read k, i, j and no two voxels
                    // share a value: i = 5, j = 7, k = 4 gives 457. The largest, 888, fits a
                    // short.
                    voxels[static_cast<std::size_t>(k) * 81 + j * 9 + i] = static_cast<short>(10 * i + j + 100 * k);
                }
            }
        }
    }
};

// Both ends of each range are filled, so 5..7 by 6..8 sets nine voxels of slice k. The strides 81
// and 9 tie the mask to slices of 9 x 9.
void fillBlock(std::vector<unsigned char>& mask, int k, int i0, int i1, int j0, int j1)
{
    for (int j = j0; j <= j1; j++) {
        for (int i = i0; i <= i1; i++) {
            mask[static_cast<std::size_t>(k) * 81 + j * 9 + i] = 1;
        }
    }
}

// The marked axial picture of a volume, taken through the views with empty regions (the axial
// picture draws none).
std::vector<short> axialPicture(const std::array<float, 4>& ac, const std::array<float, 4>& pc, const dim& hr,
                                const dim& volumeGrid, const short* volume, const Matrix4& Tmsp)
{
    // One zero buffer stands in for both regions and the disc, which is possible because the views
    // take them as separate read-only inputs of the same type.
    const std::vector<unsigned char> noRegion(voxelCount(hr), 0);
    const std::array<float, 4> rp = {0, 0, 0, 1};
    return markedAxial(diagnosticViews(noRegion.data(), noRegion.data(), noRegion.data(), ac.data(), pc.data(),
                                       rp.data(), hr, volumeGrid, volume, Tmsp.data()));
}

}  // namespace

TEST(DrawCross, AFivePixelPlusClippedAtTheBorders)
{
    struct Case {
        const char* name;
        std::array<int, 2> centre;
        std::vector<std::string> expected;
    };
    // An arm reaches two pixels from the centre. A centre at (-2, 2) therefore still marks column
    // 0, while one at (3, 7) would start at row 5 of an image whose last row is 4.
    const Case cases[] = {
        {"inside", {3, 2}, {"...#...", "...#...", ".#####.", "...#...", "...#..."}},
        {"at the corner", {0, 0}, {"###....", "#......", "#......", ".......", "......."}},
        {"at the last column", {6, 4}, {".......", ".......", "......#", "......#", "....###"}},
        {"two pixels outside", {-2, 2}, {".......", ".......", "#......", ".......", "......."}},
        {"three pixels outside", {-3, 2}, {".......", ".......", ".......", ".......", "......."}},
        {"below the image", {3, 7}, {".......", ".......", ".......", ".......", "......."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<short> image(7 * 5, 0);
        drawCross(image.data(), 7, 5, c.centre, 9);
        EXPECT_EQ(marked(image, 7, 5, 9), c.expected);
    }
}

TEST(DrawOutline, EdgePixelsOfTheMaskExceptOnTheImageBorder)
{
    struct Case {
        const char* name;
        std::vector<std::string> mask;  // '1' and '0' for the mask, any other character a value of 2
        std::vector<std::string> expected;
    };
    // A pixel is drawn when its mask is 1, a neighbour is 0 and it lies off the image border. In
    // the block touching the first column, (1, 2) is skipped because its neighbours are all 1, and
    // (0, 2) because it is in column 0.
    const Case cases[] = {
        {"a block inside",
         {"000000", "011100", "011100", "011100", "000000"},
         {"......", ".###..", ".#.#..", ".###..", "......"}},
        {"a mask over the whole image",
         {"111111", "111111", "111111", "111111", "111111"},
         {"......", "......", "......", "......", "......"}},
        {"a block touching the first column and the last row",
         {"000000", "111000", "111000", "111000", "111000"},
         {"......", ".##...", "..#...", "..#...", "......"}},
        {"a single pixel",
         {"000000", "000000", "001000", "000000", "000000"},
         {"......", "......", "..#...", "......", "......"}},
        {"only 1 counts inside, only 0 outside",
         {"000000", "022200", "021200", "022200", "000000"},
         {"......", "......", "......", "......", "......"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> mask;
        for (const std::string& row : c.mask) {
            for (const char pixel : row) {
                mask.push_back(pixel == '0' ? 0 : pixel == '1' ? 1 : 2);
            }
        }
        std::vector<short> image(6 * 5, 0);
        drawOutline(image.data(), 6, 5, mask.data(), 7);
        EXPECT_EQ(marked(image, 6, 5, 7), c.expected);
    }
}

TEST(MarkedSagittal, CrossesAndOutlinesOfTheMiddleSliceAtTheImageMaximum)
{
    const PositionVolume volume;
    const dim hr = volume.grid;
    std::vector<unsigned char> acRegion(voxelCount(hr), 0);
    std::vector<unsigned char> pcRegion(voxelCount(hr), 0);
    // The disc is a mask of one 9 x 9 slice, unlike the two regions, which cover the whole grid.
    // Being all ones it has no edge against 0, so it adds no outline to the expected picture.
    const std::vector<unsigned char> rpDisc(81, 1);
    fillBlock(acRegion, 4, 5, 7, 6, 8);  // reaches the last row
    fillBlock(acRegion, 3, 1, 3, 6, 8);  // off the middle slice: not drawn
    fillBlock(pcRegion, 4, 0, 1, 0, 2);  // reaches the first row and column
    // Positions are millimetres from the grid centre, so a coordinate plus 4 is its pixel: the AC
    // falls on (2, 4), the PC on (6, 4) and the RP on (4, 1).
    const std::array<float, 4> ac = {-2, 0, 0, 1};
    const std::array<float, 4> pc = {2, 0, 0, 1};
    const std::array<float, 4> rp = {0, -3, 0, 1};
    const Matrix4 Tmsp = identity4();

    const std::vector<short> image =
        markedSagittal(diagnosticViews(acRegion.data(), pcRegion.data(), rpDisc.data(), ac.data(), pc.data(), rp.data(),
                                       hr, volume.grid, volume.voxels.data(), Tmsp.data()));
    // An assertion that ends the test, because the checks below index into the image and would
    // read past a shorter one.
    ASSERT_EQ(image.size(), 81u);
    // The slice z = 0 is the volume's slice k = 4. Trilinear sampling gives 0 on the last row and column,
    // so its largest value is 10*7 + 7 + 400.
    const short mark = 477;
    // Row 4 is full because the AC arm covers columns 0 to 4 and the PC arm 4 to 8. Of the PC
    // block only (1, 1) and (1, 2) appear, and of the AC block only rows 6 and 7, as the rest is
    // on the border or inside.
    EXPECT_EQ(marked(image, 9, 9, mark), (std::vector<std::string>{
                                             "....#....",
                                             ".######..",
                                             ".##.#.#..",
                                             "..#.#.#..",
                                             "#########",
                                             "..#...#..",
                                             "..#..###.",
                                             ".....#.#.",  // (7, 7) is also the maximum itself
                                             ".........",
                                         }));
    // Unmarked pixels are the slice as resampled.
    EXPECT_EQ(image[0], 400);
    // This pixel is enclosed by the AC outline and keeps its own value, 467: the outline is not
    // filled.
    EXPECT_EQ(image[7 * 9 + 6], 10 * 6 + 7 + 400);
    EXPECT_EQ(image[3 * 9 + 1], 10 * 1 + 3 + 400);
}

TEST(MarkedAxial, AcAndPcCrossesOnTheAxialSliceThroughTheAcpcLine)
{
    const PositionVolume volume;
    // The x axis runs down the axial picture, so x = -3 puts the AC at pixel (4, 1) and x = 3 puts
    // the PC at (4, 7). Each cross loses the tip of its outer arm to the border.
    const std::array<float, 4> ac = {-3, 0, 0, 1};
    const std::array<float, 4> pc = {3, 0, 0, 1};
    const Matrix4 Tmsp = identity4();
    const std::vector<short> image = axialPicture(ac, pc, volume.grid, volume.grid, volume.voxels.data(), Tmsp);
    ASSERT_EQ(image.size(), 81u);
    // Pixel (i, j) lies at left i - 4, posterior j - 4 on the plane y = 0 of PIL: volume voxel (j, 4, i),
    // 0 for j = 8 (trilinear sampling of the last column), so the largest value is 10*7 + 4 + 100*8, at
    // pixel (8, 7). The AC lies in front of the PC.
    EXPECT_EQ(marked(image, 9, 9, 874), (std::vector<std::string>{
                                            "....#....",
                                            "..#####..",
                                            "....#....",
                                            "....#....",
                                            ".........",
                                            "....#....",
                                            "....#....",
                                            "..#####.#",
                                            "....#....",
                                        }));
    EXPECT_EQ(image[0], 4);
    // Row and column swap roles against the volume: pixel (1, 2) reads voxel (2, 4, 1), which is
    // 124.
    EXPECT_EQ(image[2 * 9 + 1], 10 * 2 + 4 + 100 * 1);
}

TEST(MarkedAxial, APlaneThatMissesTheHeadHasInvisibleMarks)
{
    const dim grid{9, 9, 9, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    const std::vector<short> blank(voxelCount(grid), 0);
    const std::array<float, 4> ac = {-3, 0, 0, 1};
    const std::array<float, 4> pc = {3, 0, 0, 1};
    const Matrix4 Tmsp = identity4();
    // The mark value is the maximum of a blank picture, 0, so the crosses are drawn but cannot be
    // told from the background.
    EXPECT_EQ(axialPicture(ac, pc, grid, grid, blank.data(), Tmsp), std::vector<short>(81, 0));
}

TEST(SaveACPCimages, WritesTheSagittalThenTheAxialPairOnTheHrSliceGrid)
{
    TemporaryFolder folder;
    const PositionVolume volume;
    // The pictures take the HR grid's size and spacing, whatever the volume's.
    const dim hr{7, 7, 9, 1, 1.5f, 1.5f, 1.5f, 0.0f};
    const std::vector<unsigned char> region(voxelCount(hr), 0);
    // One 7 x 7 slice, while the regions above span all nine slices of the grid.
    const std::vector<unsigned char> disc(49, 0);
    const std::array<float, 4> ac = {-3, 0, 0, 1};
    const std::array<float, 4> pc = {3, 0, 0, 1};
    const std::array<float, 4> rp = {0, -3, 0, 1};
    const Matrix4 Tmsp = identity4();
    const std::string name = folder.path("brain.hdr");

    // Capture has to begin before the save and end right after it, so that the compared text is
    // what this call printed.
    testing::internal::CaptureStdout();
    saveACPCimages(name,
                   diagnosticViews(region.data(), region.data(), disc.data(), ac.data(), pc.data(), rp.data(), hr,
                                   volume.grid, volume.voxels.data(), Tmsp.data()),
                   1);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The suffix is appended to the whole name, extension included, which is why the files start
    // with brain.hdr. The text also fixes the order, sagittal first.
    EXPECT_EQ(printed, "\nWriting " + name + "_ACPC_sagittal.img ...\n\nWriting " + name + "_ACPC_axial.img ...\n");
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string>{"brain.hdr_ACPC_axial.hdr", "brain.hdr_ACPC_axial.img",
                                        "brain.hdr_ACPC_sagittal.hdr", "brain.hdr_ACPC_sagittal.img"}));

    // The views passed to the save were a temporary, so they are built again from the same inputs
    // to give the expected pixels.
    const DiagnosticViews views = diagnosticViews(region.data(), region.data(), disc.data(), ac.data(), pc.data(),
                                                  rp.data(), hr, volume.grid, volume.voxels.data(), Tmsp.data());
    const std::vector<short> sagittal = markedSagittal(views);
    const std::vector<short> axial = markedAxial(views);
    for (const auto& [suffix, expected] : {std::pair{"_ACPC_sagittal", &sagittal}, std::pair{"_ACPC_axial", &axial}}) {
        SCOPED_TRACE(suffix);
        dim read{};
        int type = 0;
        const auto raw = read_analyze_image(name + suffix, read, type, 0);
        // Must hold before raw is dereferenced below.
        ASSERT_TRUE(raw.has_value());
        EXPECT_EQ(type, 4);
        EXPECT_EQ(read.nx, 7);
        EXPECT_EQ(read.ny, 7);
        EXPECT_EQ(read.nz, 1);
        EXPECT_EQ(read.dx, 1.5f);
        EXPECT_EQ(read.dy, 1.5f);
        EXPECT_EQ(read.dz, 1.5f);
        std::vector<short> voxels(49);
        // The copy below takes its length from the file's data, so a size other than 49 shorts has
        // to stop the test first.
        ASSERT_EQ(raw->size(), voxels.size() * sizeof(short));
        std::memcpy(voxels.data(), raw->data(), raw->size());
        EXPECT_EQ(voxels, *expected);
    }
}
