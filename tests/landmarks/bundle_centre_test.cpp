#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>

#include "landmarks/acpc_transform.h"
#include "landmarks/bundle_centre.h"
#include "linalg/affine.h"

namespace {

// A volume of 48³ voxels of `voxelMm` (centred mm: the grid's middle at 0) holding, on a grey
// background, a bright rod of `radiusMm` along the direction `axis` through the point `centre` of
// centred mm: a commissure crossing the midline, the plane z = 0 of the identity frame being the
// midline when `axis` is z.
InputVolume rodVolume(const Point3& centre, const Point3& axis, double voxelMm = 1.0, bool flat = false,
                      double radiusMm = 2.0)
{
    InputVolume volume;
    volume.name = "rod";
    volume.grid = {
        48, 48, 48, 1, static_cast<float>(voxelMm), static_cast<float>(voxelMm), static_cast<float>(voxelMm), 0.0f};
    volume.voxels.resize(48 * 48 * 48);
    // Sampled finely within each voxel, so that the rod's partial volumes are those of a real scan.
    constexpr int fine = 4;
    for (int k = 0; k < 48; k++) {
        for (int j = 0; j < 48; j++) {
            for (int i = 0; i < 48; i++) {
                double inside = 0.0;
                for (int sub = 0; sub < fine * fine * fine; sub++) {
                    const Point3 p = {(i - 23.5 + (sub % fine + 0.5) / fine - 0.5) * voxelMm,
                                      (j - 23.5 + (sub / fine % fine + 0.5) / fine - 0.5) * voxelMm,
                                      (k - 23.5 + (sub / fine / fine + 0.5) / fine - 0.5) * voxelMm};
                    const Point3 d = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
                    const double along = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
                    const double across2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - along * along;
                    inside += across2 <= radiusMm * radiusMm ? 1.0 : 0.0;
                }
                const double value = flat ? 600.0 : 600.0 + 500.0 * inside / (fine * fine * fine);
                volume.voxels[(static_cast<std::size_t>(k) * 48 + j) * 48 + i] = static_cast<short>(std::lround(value));
            }
        }
    }
    return volume;
}

Matrix4 identityFrame()
{
    Matrix4 identity{};
    identity[0] = identity[5] = identity[10] = identity[15] = 1.0f;
    return identity;
}

TEST(CentreOnBundle, MovesAMatchOffTheBundleToItsCentreOnThePlane)
{
    // The rod's centre is between voxels and the match 1.6 mm off it, as a template match on the HR grid
    // may land at the edge of the ventricle. The bundles have their usual sizes, the AC 4 mm across, the
    // PC 2.4 mm; on 1 mm voxels the centre is found to a tenth of a millimetre.
    const Point3 centre = {0.37, -0.81, 0.0};
    for (const auto& [landmark, radiusMm] : {std::pair{Landmark::AC, 2.0}, std::pair{Landmark::PC, 1.2}}) {
        const InputVolume volume = rodVolume(centre, {0.0, 0.0, 1.0}, 1.0, false, radiusMm);
        LandmarkPoint point = {1.5f, -0.2f, 0.0f, 1.0f};
        const BundleCentring centring = centreOnBundle(point.data(), landmark, volume, identityFrame());
        EXPECT_EQ(centring.outcome, CentringOutcome::centred);
        EXPECT_NEAR(std::hypot(point[0] - centre[0], point[1] - centre[1]), 0.0, 0.1);
        EXPECT_EQ(point[2], 0.0f);  // kept on the plane
        EXPECT_NEAR(centring.movedMm, std::hypot(1.5 - point[0], -0.2 - point[1]), 1e-6);
    }
}

TEST(CentreOnBundle, ReadsTheVolumeThroughTheMidSagittalFrame)
{
    // The head turned: the plane's normal is the volume's direction n, and the frame maps n to z. The rod
    // runs along n through a point that the frame puts at (-0.6, 0.9) on the plane.
    Matrix4 turn{};
    rotate(turn.data(), static_cast<float>(20.0 * std::numbers::pi / 180.0), 0.3f, 1.0f, 0.2f);
    const Affine4 midSagittalToVolume = inverseAffine(widen(turn));
    const Point3 onPlane = applyAffine(midSagittalToVolume, {-0.6, 0.9, 0.0});
    const Point3 normalEnd = applyAffine(midSagittalToVolume, {0.0, 0.0, 1.0});
    const Point3 origin = applyAffine(midSagittalToVolume, {0.0, 0.0, 0.0});
    const Point3 normal = {normalEnd[0] - origin[0], normalEnd[1] - origin[1], normalEnd[2] - origin[2]};
    const InputVolume volume = rodVolume(onPlane, normal);
    LandmarkPoint point = {0.4f, 1.7f, 0.0f, 1.0f};
    EXPECT_EQ(centreOnBundle(point.data(), Landmark::AC, volume, turn).outcome, CentringOutcome::centred);
    EXPECT_NEAR(point[0], -0.6, 0.1);
    EXPECT_NEAR(point[1], 0.9, 0.1);
}

TEST(CentreOnBundle, KeepsTheMatchWhereNoCrossSectionCanBeSeen)
{
    struct Case {
        const char* what;
        InputVolume volume;
        CentringOutcome outcome;
    };
    const Case cases[] = {
        {"slices of 2 mm", rodVolume({0.5, 0.5, 0.0}, {0.0, 0.0, 1.0}, 2.0), CentringOutcome::voxelsTooCoarse},
        {"no contrast", rodVolume({0.5, 0.5, 0.0}, {0.0, 0.0, 1.0}, 1.0, true), CentringOutcome::noClearBundle},
        {"the bundle out of reach", rodVolume({6.0, 0.0, 0.0}, {0.0, 0.0, 1.0}), CentringOutcome::noClearBundle},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        LandmarkPoint point = {0.25f, -0.5f, 0.0f, 1.0f};
        const LandmarkPoint before = point;
        const BundleCentring centring = centreOnBundle(point.data(), Landmark::PC, row.volume, identityFrame());
        EXPECT_EQ(centring.outcome, row.outcome);
        EXPECT_EQ(centring.movedMm, 0.0);
        EXPECT_EQ(point, before);
        EXPECT_FALSE(keptBecause(centring).empty());
    }
}

}  // namespace
