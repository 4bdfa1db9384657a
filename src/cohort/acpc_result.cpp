/*
 * Turns an AC-PC result into tab-separated text and parses such a file back. The writer and reader
 * share the title constant and the key names, so a change to either must be made on both sides.
 * Parsing goes line by line: each key fills its field, the acpc lines fill the matrix in file
 * order, and completeness is checked only after the last line. Malformed matrix elements and
 * missing required lines end in a Failure that names the file.
 */
#include "cohort/acpc_result.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/failure.h"

namespace {

constexpr const char* title = "# tessaloid AC-PC result";

std::string exactFloat(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

[[noreturn]] void refuse(const std::string& path, const std::string& why)
{
    throw Failure("\nError: " + path + " is not an AC-PC result file: " + why + ".\n\n", exitFailure);
}

// The whole word must be consumed, so "1.5x" is refused, as is the empty word between two adjacent
// tabs. A value too large for a float becomes infinite and is refused too.
float readElement(const std::string& path, const std::string& word)
{
    char* end = nullptr;
    const float value = std::strtof(word.c_str(), &end);
    if (word.empty() || *end != '\0' || !std::isfinite(value)) {
        refuse(path, "'" + word + "' is not a finite number");
    }
    return value;
}

// Fills one matrix row; the caller keeps row within 0 to 3. Column 3 of row 2, for example, lands
// in element 11.
void readRow(const std::string& path, const std::string& value, int row, AcpcResult& result)
{
    std::istringstream words(value);
    std::string word;
    int column = 0;
    while (std::getline(words, word, '\t')) {
        // Checked before storing, so a fifth element cannot spill into the next row or past the
        // matrix.
        if (column == 4) {
            refuse(path, "an acpc line holds more than four elements");
        }
        result.acpc[static_cast<std::size_t>(row * 4 + column)] = readElement(path, word);
        column++;
    }
    if (column != 4) {
        refuse(path, "an acpc line holds fewer than four elements");
    }
}

}  // namespace

std::string acpcResultText(const AcpcResult& result)
{
    // The reader takes one line per key, so a line break inside a name would cut it short and turn
    // the rest into a separate line. A tab does no harm, because the reader splits at the first
    // tab only.
    for (const std::string* name : {&result.volume, &result.orientationCode, &result.model}) {
        if (name->find_first_of("\r\n") != std::string::npos) {
            throw Failure(
                "\nError: the name '" + *name + "' holds a line break and cannot be kept in a result file.\n\n",
                exitFailure);
        }
    }
    char distance[32];
    // Seventeen significant digits bring a double back exactly; the confidence below is rounded,
    // so 0.98765 returns as 0.988.
    std::snprintf(distance, sizeof distance, "%.17g", result.acpcDistanceMm);
    std::string text = std::string(title) + "\n";
    text += "volume\t" + result.volume + "\n";
    text += "orientation\t" + result.orientationCode + "\n";
    text += "model\t" + result.model + "\n";
    text += "acpcDistanceMm\t" + std::string(distance) + "\n";
    for (std::size_t row = 0; row < 4; row++) {
        text += "acpc";
        for (std::size_t column = 0; column < 4; column++) {
            text += '\t' + exactFloat(result.acpc[row * 4 + column]);
        }
        text += '\n';
    }
    char confidence[32];
    std::snprintf(confidence, sizeof confidence, "%.3f", result.confidence);
    text += "confidence\t" + std::string(confidence) + "\n";
    text += std::string("needsReview\t") + (result.needsReview ? "yes" : "no") + "\n";
    if (result.needsReview) {
        text += "reviewReasons\t" + result.reviewReasons + "\n";
    }
    return text;
}

AcpcResult readAcpcResult(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw Failure("\nError: could not read the AC-PC result file " + path + ".\n\n", exitFailure);
    }
    std::string line;
    // The file is opened in binary mode, so a carriage return before the line feed stays in the
    // line and the title no longer matches.
    if (!std::getline(file, line) || line != title) {
        refuse(path, "its first line is not '" + std::string(title) + "'");
    }
    AcpcResult result;
    bool hasVolume = false;
    bool hasOrientation = false;
    int rows = 0;
    while (std::getline(file, line)) {
        const std::size_t tab = line.find('\t');
        const std::string key = line.substr(0, tab);
        // A line without a tab is all key and has an empty value.
        const std::string value = tab == std::string::npos ? std::string() : line.substr(tab + 1);
        if (key == "volume") {
            result.volume = value;
            hasVolume = true;
        } else if (key == "orientation") {
            result.orientationCode = value;
            hasOrientation = true;
        } else if (key == "model") {
            result.model = value;
        } else if (key == "acpcDistanceMm") {
            result.acpcDistanceMm = std::strtod(value.c_str(), nullptr);
        } else if (key == "confidence") {
            result.confidence = std::strtod(value.c_str(), nullptr);
        } else if (key == "needsReview") {
            result.needsReview = value == "yes";
        } else if (key == "reviewReasons") {
            result.reviewReasons = value;
        } else if (key == "acpc") {
            if (rows == 4) {
                refuse(path, "it holds more than four acpc lines");
            }
            readRow(path, value, rows, result);
            rows++;
        }
    }
    // Only volume, orientation and the four matrix rows are required; other absent keys leave the
    // defaults of AcpcResult in place.
    if (!hasVolume || !hasOrientation) {
        refuse(path, "its volume or orientation line is missing");
    }
    if (rows != 4) {
        refuse(path, "it holds " + std::to_string(rows) + " acpc lines instead of four");
    }
    return result;
}
