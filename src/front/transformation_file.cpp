/*
 * Builds the transformation file's text and puts it in place on disk. transformationFileText lays
 * out the three matrices through appendRows, and writeTransformationFile sends the finished text
 * through writeAll into a temporary file, then renames that over the requested path. A failure at
 * any step of the writing ends in one Failure that names the requested path, not the temporary
 * one.
 */
#include "front/transformation_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "common/failure.h"

namespace {

// "%f" of the value widened to double: fixed notation, six digits after the point.
std::string fixedSixDigits(float value)
{
    // The widest float in this notation, -3.4e38, takes 47 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

// The matrix is stored row by row, so row 1, column 3 is entry 7. A tab follows the last number of
// a row too.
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

// write may take fewer bytes than it was offered, so the loop advances by what was taken until
// nothing is left. An interrupted call is retried; a result of zero counts as failure, which keeps
// the loop from spinning.
bool writeAll(int descriptor, const std::string& text)
{
    const char* next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = write(descriptor, next, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

std::string transformationFileText(const std::string& targetName, const std::string& subjectName,
                                   const RunTransformations& transformations)
{
    std::string text = "# tessaloid output\n";
    text += "\n# " + targetName + " to ACPC transformation:\n";
    appendRows(text, transformations.target, "# ");
    text += "\n# " + subjectName + " to ACPC transformation:\n";
    appendRows(text, transformations.subject, "# ");
    text += "\n# " + subjectName + " to " + targetName + " transformation:\n";
    // These rows alone carry no "# ", so a parser that skips such lines finds just the
    // subject-to-target matrix.
    appendRows(text, transformations.subjectToTarget, "");
    return text;
}

void writeTransformationFile(const std::string& path, const std::string& text, int verbose)
{
    // Same folder as the output, so the final rename never crosses file systems.
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor >= 0 && verbose) {
        std::printf("\nWriting %s ...\n", path.c_str());
    }
    bool complete = descriptor >= 0 && writeAll(descriptor, text);
    // A full disk may only show when the file is closed.
    if (descriptor >= 0 && close(descriptor) != 0) {
        complete = false;
    }
    // The rename is tried only after a complete write and close, so until then an existing file at
    // path keeps its content.
    if (!complete || std::rename(temporary.c_str(), path.c_str()) != 0) {
        if (descriptor >= 0) {
            std::remove(temporary.c_str());
        }
        throw Failure("\nError: could not write to " + path + ", aborting ...\n", exitFailure);
    }
}
