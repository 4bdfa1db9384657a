/*
 * Re-expresses one subject-to-target transformation in the frames and text layouts other tools
 * read. worldSubjectToTarget moves it from centred millimetres to world RAS, ready for
 * worldMatrixText or itkTransformText. The FLIRT route starts again from the centred matrix:
 * fslMirrorsX decides a volume's mirror flag, flirtMatrix uses the flags with both grids, and
 * flirtMatrixText prints the result. Matrices are row-major, and in nested composeAffine calls the
 * right-hand factor applies first.
 */
#include "outputs/world_transform_files.h"

#include <cstdio>

namespace {

// RAS <-> LPS: x and y change sign. Its own inverse.
const Affine4 lpsFromRas = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

std::string formatted(const char* format, double value)
{
    if (value == 0.0) {
        value = 0.0;  // no "-0" from a sign change of an exact zero
    }
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

namespace {

// Every matrix here is affine by construction; single-precision rounding must not say otherwise.
Affine4 withAffineLastRow(Affine4 matrix)
{
    matrix[12] = 0.0;
    matrix[13] = 0.0;
    matrix[14] = 0.0;
    matrix[15] = 1.0;
    return matrix;
}

}  // namespace

Affine4 worldSubjectToTarget(const Matrix4& subjectToTarget, const Matrix4& subjectCentredToWorld,
                             const Matrix4& targetCentredToWorld)
{
    // From the right: subject world to subject centred, across to target centred, then out to
    // target world. Only the subject's matrix is inverted, as both map centred to world.
    return withAffineLastRow(
        composeAffine(widen(targetCentredToWorld),
                      composeAffine(widen(subjectToTarget), inverseAffine(widen(subjectCentredToWorld)))));
}

std::string worldMatrixText(const Affine4& worldSubjectToTarget)
{
    std::string text;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            text += formatted("%.8f", worldSubjectToTarget[static_cast<std::size_t>(row * 4 + column)]);
            text += column < 3 ? " " : "\n";
        }
    }
    return text;
}

std::string itkTransformText(const Affine4& worldSubjectToTarget)
{
    // The sign flip goes on both sides because input and output are both LPS. A pure shift of +10
    // in x inverts to -10 in RAS and becomes +10 in LPS.
    const Affine4 targetToSubjectLps =
        composeAffine(lpsFromRas, composeAffine(inverseAffine(worldSubjectToTarget), lpsFromRas));
    std::string parameters;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            parameters += ' ';
            parameters += formatted("%.10g", targetToSubjectLps[static_cast<std::size_t>(row * 4 + column)]);
        }
    }
    // The translation follows all nine matrix entries; with the centre at 0, 0, 0 the fourth
    // column serves unchanged.
    for (int row = 0; row < 3; ++row) {
        parameters += ' ';
        parameters += formatted("%.10g", targetToSubjectLps[static_cast<std::size_t>(row * 4 + 3)]);
    }
    return "#Insight Transform File V1.0\n"
           "#Transform 0\n"
           "Transform: AffineTransform_double_3_3\n"
           "Parameters:" +
           parameters +
           "\n"
           "FixedParameters: 0 0 0\n";
}

Affine4 fslScaledMmFromVoxel(const dim& grid, bool mirrorX)
{
    Affine4 result = {grid.dx, 0, 0, 0, 0, grid.dy, 0, 0, 0, 0, grid.dz, 0, 0, 0, 0, 1};
    if (mirrorX) {
        result[0] = -static_cast<double>(grid.dx);
        // With nx = 5 and dx = 2, i = 0 lands at 8 and i = 4 at 0.
        result[3] = static_cast<double>(grid.nx - 1) * grid.dx;
    }
    return result;
}

bool fslMirrorsX(const Matrix4& voxelToWorld, bool fromHeader)
{
    const float rotationPart[9] = {voxelToWorld[0], voxelToWorld[1], voxelToWorld[2], voxelToWorld[4], voxelToWorld[5],
                                   voxelToWorld[6], voxelToWorld[8], voxelToWorld[9], voxelToWorld[10]};
    return fromHeader && det3(rotationPart) > 0.0f;
}

Affine4 flirtMatrix(const Matrix4& subjectToTarget, const dim& subjectGrid, bool subjectMirrored, const dim& targetGrid,
                    bool targetMirrored)
{
    // Voxel indices link the two frames of a volume: FSL mm back to voxel, then voxel to centred
    // mm. The target side runs the other way.
    const Affine4 subjectFslToCentred =
        composeAffine(voxelToCentredMm(subjectGrid), inverseAffine(fslScaledMmFromVoxel(subjectGrid, subjectMirrored)));
    const Affine4 targetCentredToFsl =
        composeAffine(fslScaledMmFromVoxel(targetGrid, targetMirrored), inverseAffine(voxelToCentredMm(targetGrid)));
    return withAffineLastRow(
        composeAffine(targetCentredToFsl, composeAffine(widen(subjectToTarget), subjectFslToCentred)));
}

std::string flirtMatrixText(const Affine4& matrix)
{
    std::string text;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            text += formatted("%.8f", matrix[static_cast<std::size_t>(row * 4 + column)]) + "  ";
        }
        text += "\n";
    }
    return text;
}
