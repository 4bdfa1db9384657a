#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "../support/scratch_folder.h"
#include "common/failure.h"
#include "estimate_fixture.h"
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

// The picture pixel of view pixel (i, j) of a row's view (column 0 sagittal, 1 axial).
Rgb viewPixel(const RgbPicture& picture, const dim& grid, int row, int column, std::array<int, 2> pixel)
{
    const std::array<int, 2> corner = qcViewCorner(grid, row, column);
    return pixelAt(picture, corner[0] + pixel[0], corner[1] + pixel[1]);
}

}  // namespace

TEST(QcPicture, LandmarksAndOutlinesInColourOnGreyViews)
{
    TwoRows views;
    const RgbPicture picture = qcPicture(views.rows());
    const dim& grid = views.target.sliceGrid;
    EXPECT_EQ(picture.width, 8 + 2 * (64 + 8));
    EXPECT_EQ(picture.height, 8 + 2 * (22 + 48 + 8));
    EXPECT_EQ(qcPictureSize(grid, 2), (std::array<int, 2>{picture.width, picture.height}));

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
        EXPECT_EQ(viewPixel(picture, grid, row.row, row.column, row.pixel), row.colour);
    }
}

TEST(QcPicture, ScaleBarAndTextLine)
{
    TwoRows views;
    const RgbPicture picture = qcPicture(views.rows());
    const dim& grid = views.target.sliceGrid;
    // 64 pixels of 2 mm: the longest bar within a quarter of the width is 20 mm, 10 pixels.
    for (int column = 0; column < 2; column++) {
        SCOPED_TRACE(column);
        EXPECT_EQ(viewPixel(picture, grid, 0, column, {4, 44}), qcScaleBarColour);
        EXPECT_EQ(viewPixel(picture, grid, 0, column, {13, 43}), qcScaleBarColour);
        EXPECT_NE(viewPixel(picture, grid, 0, column, {14, 44}), qcScaleBarColour);
    }
    // Small views take the text at scale 1, centred in the 22-pixel band: the bar of the 'T' of
    // "TARGET" is the band's eighth row.
    const int top = qcViewCorner(grid, 0, 0)[1] - 22 + 7;
    EXPECT_EQ(pixelAt(picture, 8, top), qcTextColour);
    EXPECT_EQ(pixelAt(picture, 12, top), qcTextColour);
    EXPECT_EQ(pixelAt(picture, 8, top + 1), qcBackground);
    // The second name does not fit beside its role and distance in the 136 pixels: "S ..dr" keeps the
    // role and the name's end behind "..", whose dots fill columns 1 and 2 of a glyph's lowest two rows.
    const int subjectTop = qcViewCorner(grid, 1, 0)[1] - 22 + 7;
    EXPECT_EQ(pixelAt(picture, 9, subjectTop), qcTextColour);
    EXPECT_EQ(pixelAt(picture, 8, subjectTop), qcBackground);
    EXPECT_EQ(pixelAt(picture, 21, subjectTop + 5), qcTextColour);
    EXPECT_EQ(pixelAt(picture, 28, subjectTop + 6), qcTextColour);
    EXPECT_EQ(pixelAt(picture, 21, subjectTop), qcBackground);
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
