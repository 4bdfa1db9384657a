#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "landmarks/detectors.h"
#include "landmarks/template_shape.h"
#include "linalg/grid_frames.h"
#include "linalg/matrix.h"
#include "resample/resize.h"
#include "train/pattern_sampling.h"

namespace {

// A PIL volume of 1 mm voxels with distinct positive values (so that every offset is told apart).
struct Phantom {
    dim grid;
    std::vector<short> voxels;
};

Phantom phantom(int n, int nz)
{
    Phantom made;
    made.grid.nx = n;
    made.grid.ny = n;
    made.grid.nz = nz;
    made.grid.nt = 1;
    made.grid.dx = made.grid.dy = made.grid.dz = 1.0f;
    made.voxels.resize(voxelCount(made.grid));
    for (std::size_t index = 0; index < made.voxels.size(); index++) {
        made.voxels[index] = static_cast<short>(1 + (index * 37) % 997);
    }
    return made;
}

// The voxel's centred mm on the phantom's grid.
Point3 centred(const Phantom& volume, int i, int j, int k)
{
    return centredMmOfVoxel(volume.grid, {double(i), double(j), double(k)});
}

model_file_hdr smallHeader()
{
    model_file_hdr header;
    header.nxHR = 40;
    header.nxLR = 20;
    header.nzHR = 7;
    header.dxHR = 1.0f;
    header.RPradius = 3;
    header.RPheight = 3;
    header.ACradius = 4;
    header.ACheight = 5;
    header.PCradius = 3;
    header.PCheight = 3;
    return header;
}

std::vector<float> detectorPattern(const std::vector<short>& image, const dim& grid, int i, int j, int k,
                                   const TemplateOffsets& offsets)
{
    std::vector<float> pattern(offsets.di.size());
    extractArray(image.data(), grid.nx, grid.ny, grid.nz, i, j, k, offsets.di.data(), offsets.dj.data(),
                 offsets.dk.data(), static_cast<int>(pattern.size()), pattern.data());
    return pattern;
}

}  // namespace

TEST(PitchSteps, SymmetricAboutZero)
{
    const struct {
        double maxPitch, step;
        std::vector<double> expected;
    } rows[] = {
        {30, 5, {-30, -25, -20, -15, -10, -5, 0, 5, 10, 15, 20, 25, 30}},
        {10, 4, {-12, -8, -4, 0, 4, 8, 12}},  // the count rounds to the nearest whole step
        {0, 5, {0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.maxPitch << " / " << row.step);
        EXPECT_EQ(pitchSteps(row.maxPitch, row.step), row.expected);
    }
}

// In a volume that is already in the mid-sagittal frame (Tmsp the identity, the HR image the volume
// itself) with a level AC-PC line, the pattern sampled at step angle 0 is what the detector extracts.
TEST(PatternSampling, LevelVolumeAtStepZeroEqualsTheDetectorsPattern)
{
    const Phantom volume = phantom(40, 7);
    const model_file_hdr header = smallHeader();
    const struct {
        Landmark which;
        int radius, height;
    } rows[] = {{Landmark::AC, header.ACradius, header.ACheight}, {Landmark::PC, header.PCradius, header.PCheight}};
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.which));
        const TemplateOffsets offsets = defineTemplate(row.radius, row.height);
        const std::vector<float> sampled =
            sampleLandmarkPatterns(volume.voxels.data(), volume.grid, identity4(), centred(volume, 17, 22, 3), 0.0,
                                   {0.0}, header, row.which, offsets);
        EXPECT_EQ(sampled, detectorPattern(volume.voxels, volume.grid, 17, 22, 3, offsets));
    }
}

TEST(PatternSampling, RpPatternComesFromTheResizedLowResolutionImage)
{
    const Phantom volume = phantom(40, 7);  // the HR grid of smallHeader
    const model_file_hdr header = smallHeader();
    const TemplateOffsets offsets = defineTemplate(header.RPradius, header.RPheight);
    dim lr = volume.grid;
    lr.nx = lr.ny = header.nxLR;
    lr.dx = lr.dy = 2.0f;
    const std::vector<short> lrImage = resizeXYZ(volume.voxels.data(), volume.grid, lr);
    // LR voxel (11, 8, 3) lies at (3, -3, 0) mm.
    const std::vector<float> sampled = sampleLandmarkPatterns(
        volume.voxels.data(), volume.grid, identity4(), {3.0, -3.0, 0.0}, 0.0, {0.0}, header, Landmark::RP, offsets);
    EXPECT_EQ(sampled, detectorPattern(lrImage, lr, 11, 8, 3, offsets));
}

// Tmsp carries the volume into the frame the landmark is given in: a volume that sits 3 mm posterior
// and 2 mm to the left in that frame gives the pattern of the voxel the landmark is on.
TEST(PatternSampling, LandmarkIsTakenFromTheMidSagittalFrameIntoTheVolume)
{
    const Phantom volume = phantom(40, 9);
    const model_file_hdr header = smallHeader();
    const TemplateOffsets offsets = defineTemplate(header.ACradius, header.ACheight);
    Point3 landmark = centred(volume, 15, 20, 5);
    landmark[0] += 3.0;
    landmark[2] += 2.0;
    const std::vector<float> sampled =
        sampleLandmarkPatterns(volume.voxels.data(), volume.grid, translation4(3.0f, 0.0f, 2.0f), landmark, 0.0, {0.0},
                               header, Landmark::AC, offsets);
    EXPECT_EQ(sampled, detectorPattern(volume.voxels, volume.grid, 15, 20, 5, offsets));
}

// The same anatomy turned by 90 degrees in the sagittal plane (AC->PC pointing along +y instead of
// +x) is levelled before sampling, so every step gives the pattern of the level volume; and the
// level volume's step of +90 degrees is the turned volume's own, unlevelled view.
TEST(PatternSampling, PitchIsLevelledBeforeTheStepAngle)
{
    const Phantom level = phantom(41, 5);
    Phantom turned = level;  // turned(x, y) = level(y, -x): the turn by +90 degrees about z
    for (int k = 0; k < 5; k++) {
        for (int j = 0; j < 41; j++) {
            for (int i = 0; i < 41; i++) {
                turned.voxels[(k * 41 + j) * 41 + i] = level.voxels[(k * 41 + (40 - i)) * 41 + j];
            }
        }
    }
    const model_file_hdr header = smallHeader();
    const TemplateOffsets offsets = defineTemplate(header.ACradius, header.ACheight);
    const Point3 levelAC = centred(level, 18, 23, 2);      // (-2, 3, 0) mm
    const Point3 turnedAC = {-levelAC[1], levelAC[0], 0};  // (-3, -2, 0) mm
    const double quarter = std::numbers::pi / 2;
    const std::vector<double> steps = {90.0, 0.0, 30.0};
    const std::vector<float> fromLevel = sampleLandmarkPatterns(level.voxels.data(), level.grid, identity4(), levelAC,
                                                                0.0, steps, header, Landmark::AC, offsets);
    const std::vector<float> fromTurned = sampleLandmarkPatterns(
        turned.voxels.data(), turned.grid, identity4(), turnedAC, quarter, steps, header, Landmark::AC, offsets);
    EXPECT_EQ(fromLevel, fromTurned);
    const std::size_t size = offsets.di.size();
    const std::vector<float> turnedView = detectorPattern(turned.voxels, turned.grid, 17, 18, 2, offsets);
    EXPECT_EQ(std::vector<float>(fromLevel.begin(), fromLevel.begin() + size), turnedView)
        << "step +90 should show the level head as the turned volume shows it";
}

// The mirrored pattern is the pattern of the head reflected left to right: sampling the volume
// mirrored at a landmark on slice 2 gives what the detector extracts from the k-flipped volume at
// the same landmark, now on slice 4 (of 7), for every landmark's template.
TEST(PatternSampling, MirroredPatternIsThePatternOfTheReflectedHead)
{
    const Phantom volume = phantom(40, 7);
    Phantom reflected = volume;
    const std::size_t slice = 40 * 40;
    for (int k = 0; k < 7; k++) {
        std::copy_n(volume.voxels.begin() + (6 - k) * slice, slice, reflected.voxels.begin() + k * slice);
    }
    const model_file_hdr header = smallHeader();
    const struct {
        Landmark which;
        int radius, height;
    } rows[] = {{Landmark::AC, header.ACradius, header.ACheight}, {Landmark::PC, header.PCradius, header.PCheight}};
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.which));
        const TemplateOffsets offsets = defineTemplate(row.radius, row.height);
        const std::vector<float> sampled =
            sampleLandmarkPatterns(volume.voxels.data(), volume.grid, identity4(), centred(volume, 17, 22, 2), 0.0,
                                   {0.0}, header, row.which, offsets, true);
        EXPECT_EQ(sampled, detectorPattern(reflected.voxels, reflected.grid, 17, 22, 4, offsets));
        EXPECT_NE(sampled, detectorPattern(volume.voxels, volume.grid, 17, 22, 2, offsets));
    }
}
