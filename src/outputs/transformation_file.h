#pragma once

#include <string>

#include "linalg/matrix.h"

// The three matrices of a run, each row-major acting on column vectors (x, y, z, 1):
// target and subject map their volume's centred mm to AC-PC mm; subjectToTarget maps the subject's
// centred mm to the target's centred mm.
struct RunTransformations {
    Matrix4 target{};
    Matrix4 subject{};
    Matrix4 subjectToTarget{};
};

// Subject centred mm -> AC-PC mm -> target centred mm: the inverse of the target's AC-PC
// transformation times the subject's, in single precision. Throws Failure (exit 1) when the result is
// not finite, so that no transformation is written.
Matrix4 composeSubjectToTarget(const Matrix4& targetToAcpc, const Matrix4& subjectToAcpc);

// The three matrices of the file from the two volumes' AC-PC transformations: the pair tool composes its
// two volume runs with this, tessaloid-compose two results of the per-volume command.
RunTransformations composedTransformations(const Matrix4& targetToAcpc, const Matrix4& subjectToAcpc);

// The 19 lines of the output file: the title, then for the target's, the subject's and the
// subject-to-target block an empty line, a block title and four rows of "%f\t" elements. The two
// per-volume blocks are comments ("# " before each row); the names appear as given.
std::string transformationFileText(const std::string& targetName, const std::string& subjectName,
                                   const RunTransformations& transformations);

// Writes the text under a temporary name in the output's folder and renames it into place once it is
// complete, so a failed write leaves no partial file and any earlier file of that name untouched.
// Announces "\nWriting %s ...\n" when verbose, once the file could be created.
// Failure: "\nError: could not write to %s, aborting ...\n", exit 1.
void writeTransformationFile(const std::string& path, const std::string& text, int verbose);
