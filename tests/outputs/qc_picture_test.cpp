#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "../support/scratch_folder.h"
#include "common/failure.h"
#include "estimate_fixture.h"
#include "linalg/matrix.h"
#include "outputs/bitmap_font.h"
#include "outputs/png_file.h"
#include "outputs/qc_picture.h"

namespace {

struct TwoRows {
    DiagnosticViews target = handMadeViews();
    DiagnosticViews subject = handMadeViews();
    std::vector<QcRow> rows() const { return {{"TARGET", "", &target, 27.94}, {"S", "long/s.hdr", &subject, 26.0}}; }
};

Rgb grey(unsigned char level) { return {level, level, level}; }

// The picture pixel of view pixel (i, j) of a row's view (column 0 sagittal, 1 axial, 2 zoomed).
Rgb viewPixel(const RgbPicture& picture, const QcLayout& layout, int row, int column, std::array<int, 2> pixel)
{
    const std::array<int, 2> corner = qcViewCorner(layout, row, column);
    return pixelAt(picture, corner[0] + pixel[0], corner[1] + pixel[1]);
}

}  // namespace

TEST(QcPicture, LandmarksAndOutlinesInColourOnGreyViews)
{
    TwoRows views;
    const RgbPicture picture = qcPicture(views.rows());
    const QcLayout layout = qcLayout(views.rows());
    // The zoomed views (81 x 41) follow the others, lower than they are: the rows keep their height.
    EXPECT_EQ(picture.width, 8 + 2 * (64 + 8) + 81 + 8);
    EXPECT_EQ(picture.height, 8 + 2 * (22 + 48 + 8));
    EXPECT_EQ(qcPictureSize(layout, 2), (std::array<int, 2>{picture.width, picture.height}));

    // The sagittal view is the ramp 10 i scaled so that 630 (its 99th percentile) is white.
    struct Case {
        const char* what;
        int row;
        int column;
        std::array<int, 2> pixel;
        Rgb colour;
    };
    const Case cases[] = {
        {"AC cross centre", 0, 0, {20, 20}, qcAcColour},
        {"AC cross arm end", 1, 0, {22, 20}, qcAcColour},
        {"PC cross arm end", 0, 0, {40, 26}, qcPcColour},
        {"RP cross centre", 1, 0, {32, 24}, qcRpColour},
        {"RP cross arm over the PC outline", 0, 0, {34, 24}, qcRpColour},
        {"top of the AC region outline", 0, 0, {20, 15}, qcAcColour},
        {"left of the PC region outline", 0, 0, {36, 24}, qcPcColour},
        {"top of the RP disc outline", 1, 0, {32, 12}, qcRpColour},
        {"inside the AC region", 0, 0, {17, 18}, grey(69)},
        {"outside every region", 0, 0, {1, 40}, grey(4)},
        {"next to the AC cross", 0, 0, {23, 20}, grey(93)},
        {"axial AC", 0, 1, {32, 17}, qcAcColour},
        {"axial PC arm", 1, 1, {32, 33}, qcPcColour},
        {"axial unmarked", 0, 1, {10, 10}, grey(0)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(viewPixel(picture, layout, row.row, row.column, row.pixel), row.colour);
    }
}

TEST(QcPicture, ScaleBarAndTextLine)
{
    TwoRows views;
    const RgbPicture picture = qcPicture(views.rows());
    const QcLayout layout = qcLayout(views.rows());
    // 64 pixels of 2 mm: the longest bar within a quarter of the width is 20 mm, 10 pixels.
    for (int column = 0; column < 2; column++) {
        SCOPED_TRACE(column);
        EXPECT_EQ(viewPixel(picture, layout, 0, column, {4, 44}), qcScaleBarColour);
        EXPECT_EQ(viewPixel(picture, layout, 0, column, {13, 43}), qcScaleBarColour);
        EXPECT_NE(viewPixel(picture, layout, 0, column, {14, 44}), qcScaleBarColour);
    }
    // Small views take the text at scale 1, centred in the 22-pixel band: the bar of the 'T' of
    // "TARGET" is the band's eighth row.
    const int top = qcViewCorner(layout, 0, 0)[1] - 22 + 7;
    EXPECT_EQ(pixelAt(picture, 8, top), qcTextColour);
    EXPECT_EQ(pixelAt(picture, 12, top), qcTextColour);
    EXPECT_EQ(pixelAt(picture, 8, top + 1), qcBackground);
    // The second name does not fit beside its role and distance in the 136 pixels: "S ..dr" keeps the
    // role and the name's end behind "..", whose dots fill columns 1 and 2 of a glyph's lowest two rows.
    const int subjectTop = qcViewCorner(layout, 1, 0)[1] - 22 + 7;
    EXPECT_EQ(pixelAt(picture, 9, subjectTop), qcTextColour);
    EXPECT_EQ(pixelAt(picture, 8, subjectTop), qcBackground);
    EXPECT_EQ(pixelAt(picture, 21, subjectTop + 5), qcTextColour);
    EXPECT_EQ(pixelAt(picture, 28, subjectTop + 6), qcTextColour);
    EXPECT_EQ(pixelAt(picture, 21, subjectTop), qcBackground);
}

TEST(QcPicture, ZoomedViewAcpcLineOpenCrossesAndFiveMmBar)
{
    TwoRows views;
    const RgbPicture picture = qcPicture(views.rows());
    const QcLayout layout = qcLayout(views.rows());
    EXPECT_EQ(qcViewCorner(layout, 0, 2), (std::array<int, 2>{8 + 2 * (64 + 8), 8 + 22}));
    EXPECT_EQ(qcViewCorner(layout, 1, 2), (std::array<int, 2>{8 + 2 * (64 + 8), 8 + (22 + 48 + 8) + 22}));

    // The ramp 6 j is white from 240 (its 99th percentile): row j is grey 6 j 255 / 240, row 20 grey 128.
    struct Case {
        const char* what;
        int row;
        std::array<int, 2> pixel;
        Rgb colour;
    };
    const Case cases[] = {
        {"the AC itself is left open", 0, {20, 20}, grey(128)},
        {"so are two pixels beside it", 1, {22, 20}, grey(128)},
        {"and two above it", 0, {20, 18}, grey(115)},
        {"the AC's arms start three pixels out", 0, {23, 20}, qcAcColour},
        {"left", 0, {17, 20}, qcAcColour},
        {"up", 0, {20, 17}, qcAcColour},
        {"down", 1, {20, 23}, qcAcColour},
        {"and end 1 mm, 8 pixels, out", 0, {28, 20}, qcAcColour},
        {"up", 0, {20, 12}, qcAcColour},
        {"past the arm's end, above", 0, {20, 11}, grey(70)},
        {"past the arm's end, along the line", 0, {29, 20}, qcAcpcLineColour},
        {"the line between the landmarks", 1, {40, 20}, qcAcpcLineColour},
        {"the line at the view's first column", 0, {0, 20}, qcAcpcLineColour},
        {"the line at its last", 0, {80, 20}, qcAcpcLineColour},
        {"above the line", 0, {40, 19}, grey(121)},
        {"the PC is left open", 0, {60, 20}, grey(128)},
        {"the PC's arm to the right", 1, {68, 20}, qcPcColour},
        {"down", 0, {60, 28}, qcPcColour},
        {"past its end", 0, {60, 29}, grey(185)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(viewPixel(picture, layout, c.row, 2, c.pixel), c.colour);
    }

    // The bar is 5 mm whatever the view's width: 40 pixels of 0.125 mm from column 4, rows 36 and 37.
    for (int row = 0; row < 2; row++) {
        SCOPED_TRACE(row);
        for (const int j : {36, 37}) {
            EXPECT_NE(viewPixel(picture, layout, row, 2, {3, j}), qcScaleBarColour);
            for (int i = 4; i < 44; i++) {
                EXPECT_EQ(viewPixel(picture, layout, row, 2, {i, j}), qcScaleBarColour) << i;
            }
            EXPECT_NE(viewPixel(picture, layout, row, 2, {44, j}), qcScaleBarColour);
        }
        // Its label "5 MM" above it: the top bar of the '5' is row 37 - 3 - 7.
        EXPECT_EQ(viewPixel(picture, layout, row, 2, {4, 27}), qcScaleBarColour);
        EXPECT_EQ(viewPixel(picture, layout, row, 2, {8, 27}), qcScaleBarColour);
    }
}

TEST(QcPicture, ZoomedViewMarksFallOnTheBrightDotsAtTheAcAndPc)
{
    // A dark 41 mm cube of 1 mm voxels with a bright voxel at the AC, (-13, 0, 0) mm, and one at the PC,
    // (14, 0, 0) mm, already levelled: the zoomed view at 8 pixels per mm spans 13.5 + 8 mm either side of
    // the AC-PC midpoint, 345 x 241 pixels, the AC 108 pixels before its middle pixel (172, 120) and the
    // PC 108 after it.
    const dim grid{41, 41, 41, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    std::vector<short> volume(voxelCount(grid), 0);
    volume[20 * 41 * 41 + 20 * 41 + 7] = 1000;
    volume[20 * 41 * 41 + 20 * 41 + 34] = 1000;
    const std::array<float, 4> ac = {-13, 0, 0, 1};
    const std::array<float, 4> pc = {14, 0, 0, 1};
    const std::array<float, 4> rp = {0, -10, 0, 1};
    const std::vector<unsigned char> noRegion(voxelCount(grid), 0);
    const Matrix4 Tmsp = identity4();
    const DiagnosticViews views = diagnosticViews(noRegion.data(), noRegion.data(), noRegion.data(), ac.data(),
                                                  pc.data(), rp.data(), grid, grid, volume.data(), Tmsp.data());
    const std::vector<QcRow> rows = {{"VOLUME", "dots", &views, 27.0}};
    const RgbPicture picture = qcPicture(rows);
    const QcLayout layout = qcLayout(rows);

    // The zoomed view makes the row taller than the 41-pixel views; it is 8 pixels per mm, at least 4.
    EXPECT_EQ(views.zoomGrid.nx, 345);
    EXPECT_EQ(views.zoomGrid.ny, 241);
    EXPECT_EQ(std::lround(1.0 / views.zoomGrid.dx), 8);
    EXPECT_EQ(picture.width, 8 + 2 * (41 + 8) + 345 + 8);
    EXPECT_EQ(picture.height, 8 + 22 + 241 + 8);

    // Each dot is white (the view's 99th percentile is 0, so its largest value is white) in the open middle
    // of its cross; the grey fades from it, and the arms surround it.
    struct Case {
        const char* what;
        std::array<int, 2> pixel;
        Rgb colour;
    };
    const Case cases[] = {
        {"the AC", {64, 120}, grey(255)},
        {"a pixel from the AC", {65, 120}, grey(223)},
        {"the AC's arm to the right", {67, 120}, qcAcColour},
        {"to the left", {61, 120}, qcAcColour},
        {"up", {64, 117}, qcAcColour},
        {"down", {64, 128}, qcAcColour},
        {"the PC", {280, 120}, grey(255)},
        {"the PC's arm to the right", {288, 120}, qcPcColour},
        {"up", {280, 112}, qcPcColour},
        {"the line at the midpoint", {172, 120}, qcAcpcLineColour},
        {"dark away from the dots", {172, 60}, grey(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(viewPixel(picture, layout, 0, 2, c.pixel), c.colour);
    }
}

TEST(QcPicture, ScaleBarLength)
{
    struct Case {
        int nx;
        float dx;
        int millimetres;
    };
    const Case cases[] = {{400, 1.0f, 100}, {256, 1.0f, 50}, {200, 1.0f, 50}, {64, 2.0f, 20},
                          {160, 0.5f, 20},  {40, 1.0f, 10},  {16, 1.0f, 5}};
    for (const Case& row : cases) {
        SCOPED_TRACE(std::to_string(row.nx) + " x " + std::to_string(row.dx));
        EXPECT_EQ(scaleBarMillimetres(dim{row.nx, row.nx, 1, 1, row.dx, row.dx, row.dx, 0.0f}), row.millimetres);
    }
}

TEST(QcPicture, GreyLevelsStretchToThe99thPercentile)
{
    struct Case {
        const char* what;
        std::vector<short> view;
        std::vector<unsigned char> expected;
    };
    std::vector<short> hotSpot(200);
    for (short value = 0; value < 200; value++) {
        hotSpot[static_cast<std::size_t>(value)] = value;
    }
    hotSpot.push_back(10000);
    std::vector<unsigned char> hotSpotGrey(201);
    for (std::size_t at = 0; at < 201; at++) {
        hotSpotGrey[at] = static_cast<unsigned char>(std::min(255.0, at * 255.0 / 198.0 + 0.5));
    }
    const Case cases[] = {
        {"constant", {7, 7, 7}, {0, 0, 0}},
        {"two levels", {-5, 5, -5}, {0, 255, 0}},
        {"a single bright pixel among 100 counts as the top", std::vector<short>(99, 3),
         std::vector<unsigned char>(99, 0)},
        {"a hot spot above the 99th percentile", hotSpot, hotSpotGrey},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(greyLevels(row.view), row.expected);
    }
}

TEST(BitmapFont, GlyphsAndText)
{
    EXPECT_EQ(glyphRows('a'), glyphRows('A'));
    EXPECT_EQ(glyphRows('~'), glyphRows('?'));
    EXPECT_NE(glyphRows('0'), glyphRows('O'));
    EXPECT_EQ(textWidth("", 2), 0);
    EXPECT_EQ(textWidth("AB", 1), 11);
    EXPECT_EQ(textWidth("AB", 3), 33);

    // "I" is 01110 on top: at scale 2 from (1, 1) its top bar covers x = 3..8, y = 1..2.
    RgbPicture picture = filledPicture(20, 20, {0, 0, 0});
    drawText(picture, 1, 1, "I", 2, {9, 9, 9});
    struct Case {
        int x;
        int y;
        bool inked;
    };
    const Case cases[] = {{3, 1, true}, {8, 2, true},  {2, 1, false}, {9, 1, false},
                          {5, 3, true}, {3, 3, false}, {5, 14, true}, {5, 15, false}};
    for (const Case& row : cases) {
        SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
        EXPECT_EQ(pixelAt(picture, row.x, row.y) == Rgb({9, 9, 9}), row.inked);
    }
}

TEST(PngFile, ADecoderReadsBackEveryPixel)
{
    TwoRows views;
    const RgbPicture picture = qcPicture(views.rows());
    TemporaryFolder folder;
    writePngFile(folder.path("qc.png"), picture);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"qc.png"});

    // PIL decodes it independently of libpng's writer; its raw RGB bytes must be the picture's.
    const std::string command =
        "/usr/bin/python3 -c 'import sys; from PIL import Image; "
        "image = Image.open(sys.argv[1]); "
        "assert image.format == \"PNG\" and image.mode == \"RGB\", image.mode; "
        "print(image.size[0], image.size[1]); "
        "open(sys.argv[2], \"wb\").write(image.tobytes())' '" +
        folder.path("qc.png") + "' '" + folder.path("raw") + "' > '" + folder.path("size") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream sizeFile(folder.path("size"));
    int width = 0;
    int height = 0;
    sizeFile >> width >> height;
    EXPECT_EQ(width, picture.width);
    EXPECT_EQ(height, picture.height);
    std::ifstream rawFile(folder.path("raw"), std::ios::binary);
    const std::vector<unsigned char> decoded((std::istreambuf_iterator<char>(rawFile)),
                                             std::istreambuf_iterator<char>());
    EXPECT_TRUE(decoded == picture.pixels);
}

TEST(PngFile, RefusedInAMissingFolder)
{
    TemporaryFolder folder;
    const std::string path = folder.path("missing/qc.png");
    try {
        writePngFile(path, filledPicture(4, 4, {1, 2, 3}));
        FAIL() << "a picture in a missing folder was accepted";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "\nError: could not write to " + path + ", aborting ...\n");
        EXPECT_EQ(failure.status(), exitFailure);
    }
    EXPECT_TRUE(folder.entries().empty());
}
