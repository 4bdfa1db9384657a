/*
 * Composes the two volumes' AC-PC matrices into the subject-to-target one and lays all three out
 * as text. Composition throws before a result exists, so a caller that composes first never
 * reaches the file with a non-finite matrix. Formatting and writing are separate steps, and the
 * writer takes the finished text as it is.
 */
#include "outputs/transformation_file.h"

#include <cstdio>

#include "common/failure.h"
#include "common/file_in_place.h"
#include "landmarks/acpc_transform.h"

namespace {

// "%f" of the value widened to double: fixed notation, six digits after the point.
std::string fixedSixDigits(float value)
{
    // The widest float in this notation, -3.4e38, takes 47 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

// Elements are row-major, so row 1, column 3 is matrix[7]. A tab follows each element, the last of
// a row included.
void appendRows(std::string& text, const Matrix4& matrix, const char* prefix)
{
    for (std::size_t row = 0; row < 4; row++) {
        text += prefix;
        for (std::size_t column = 0; column < 4; column++) {
            text += fixedSixDigits(matrix[row * 4 + column]);
            text += '\t';
        }
        text += '\n';
    }
}

}  // namespace

Matrix4 composeSubjectToTarget(const Matrix4& targetToAcpc, const Matrix4& subjectToAcpc)
{
    const Matrix4 acpcToTarget = inv4(targetToAcpc.data());
    Matrix4 subjectToTarget{};
    // With column vectors the right-hand factor acts first: subject to AC-PC, then AC-PC to
    // target. Swapping the factors would give a different mapping. Equal input matrices give the
    // identity, up to rounding.
    multi(acpcToTarget.data(), 4, 4, subjectToAcpc.data(), 4, 4, subjectToTarget.data());
    if (!allFinite(subjectToTarget.data(), 16)) {
        throw Failure("\nError: the subject-to-target transformation is not finite; no transformation is written.\n\n",
                      exitFailure);
    }
    return subjectToTarget;
}

RunTransformations composedTransformations(const Matrix4& targetToAcpc, const Matrix4& subjectToAcpc)
{
    return {targetToAcpc, subjectToAcpc, composeSubjectToTarget(targetToAcpc, subjectToAcpc)};
}

std::string transformationFileText(const std::string& targetName, const std::string& subjectName,
                                   const RunTransformations& transformations)
{
    std::string text = "# tessaloid output\n";
    text += "\n# " + targetName + " to ACPC transformation:\n";
    appendRows(text, transformations.target, "# ");
    text += "\n# " + subjectName + " to ACPC transformation:\n";
    appendRows(text, transformations.subject, "# ");
    text += "\n# " + subjectName + " to " + targetName + " transformation:\n";
    // The empty prefix leaves these four rows as the only ones not starting with "#", so a reader
    // that skips comment lines finds a single matrix.
    appendRows(text, transformations.subjectToTarget, "");
    return text;
}

void writeTransformationFile(const std::string& path, const std::string& text, int verbose)
{
    writeFileInPlace(path, text, verbose != 0);
}
