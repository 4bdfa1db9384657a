/*
 * Reads the list of annotated volumes into TrainingEntry records. readTrainingList loads the file
 * as one text and parseTrainingList goes through it line by line: skip blanks and comments, split
 * on tabs, then check the path, the code and the six coordinates. The first bad line ends the
 * reading with a Failure, so a caller gets the complete list or nothing.
 */
#include "train/training_list.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/failure.h"
#include "imageio/orientation.h"

namespace {

constexpr int fieldCount = 8;

// The casts to unsigned char matter: isspace is undefined for negative values, which bytes of
// accented names can be where char is signed.
std::string trimmed(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) {
        first++;
    }
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) {
        last--;
    }
    return text.substr(first, last - first);
}

// Keeps empty fields, so n tabs give n + 1 fields and a doubled tab shows up as a wrong count or
// an empty field instead of shifting the coordinates unseen.
std::vector<std::string> splitOnTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        // After a trailing tab start equals line.size(), for which substr gives an empty field and
        // does not throw.
        fields.push_back(trimmed(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

[[noreturn]] void refuseLine(const std::string& listPath, int line, const std::string& why)
{
    throw Failure("\nError: training list " + listPath + ", line " + std::to_string(line) + ": " + why + "\n\n",
                  exitFailure);
}

// A finite decimal number filling the whole field; anything else refuses the line.
double coordinate(const std::string& field, const std::string& listPath, int line, const char* name)
{
    if (!field.empty()) {
        char* end = nullptr;
        const double value = std::strtod(field.c_str(), &end);
        // The end pointer has to reach the end of the field, so "12mm" is refused after its first
        // two characters. isfinite turns away "nan", "inf" and overflows such as 1e999.
        if (end == field.c_str() + field.size() && std::isfinite(value)) {
            return value;
        }
    }
    refuseLine(listPath, line, std::string(name) + " is not a number: \"" + field + "\".");
}

}  // namespace

std::vector<TrainingEntry> parseTrainingList(const std::string& text, const std::string& listPath)
{
    // A list /data/a.txt naming t1/v.hdr gives /data/t1/v.hdr. A bare a.txt has an empty parent
    // path, which leaves the volume relative to the working directory.
    const std::filesystem::path listFolder = std::filesystem::path(listPath).parent_path();
    std::vector<TrainingEntry> entries;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        // Counted before the skip, so that messages give the line an editor shows.
        lineNumber++;
        const std::string content = trimmed(line);
        if (content.empty() || content[0] == '#') {
            continue;
        }
        // Split the line as written: trimming it first would drop an empty first field.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::vector<std::string> fields = splitOnTabs(line);
        if (static_cast<int>(fields.size()) != fieldCount) {
            refuseLine(listPath, lineNumber,
                       "expected 8 tab-separated fields (volume, orientation code, AC i j k, PC i j k), found " +
                           std::to_string(fields.size()) + ".");
        }
        TrainingEntry entry;
        entry.line = lineNumber;
        if (fields[0].empty()) {
            refuseLine(listPath, lineNumber, "the volume path is empty.");
        }
        const std::filesystem::path volume(fields[0]);
        entry.volumePath = volume.is_absolute() ? volume.string() : (listFolder / volume).string();
        if (!isOrientationCodeValid(fields[1])) {
            refuseLine(listPath, lineNumber, "\"" + fields[1] + "\" is not an orientation code.");
        }
        for (char letter : fields[1]) {
            entry.orientationCode.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
        }
        // Named in field order: axis 1 reads field 3 as "AC j" and field 6 as "PC j".
        static const char* const names[6] = {"AC i", "AC j", "AC k", "PC i", "PC j", "PC k"};
        for (int axis = 0; axis < 3; axis++) {
            entry.ac[axis] = coordinate(fields[2 + axis], listPath, lineNumber, names[axis]);
            entry.pc[axis] = coordinate(fields[5 + axis], listPath, lineNumber, names[3 + axis]);
        }
        // Coinciding points would leave the AC->PC direction undefined, and the reference point
        // rule is built on it.
        if (entry.ac == entry.pc) {
            refuseLine(listPath, lineNumber, "the AC and the PC are the same point.");
        }
        entries.push_back(entry);
    }
    // computeTailConstants divides by the number of volumes, so an empty list has to stop here.
    if (entries.empty()) {
        throw Failure("\nError: training list " + listPath + " names no volume.\n\n", exitFailure);
    }
    return entries;
}

std::vector<TrainingEntry> readTrainingList(const std::string& listPath)
{
    std::ifstream file(listPath, std::ios::binary);
    if (!file) {
        throw Failure("\nError: I cannot read the training list " + listPath + ".\n\n", exitFailure);
    }
    std::ostringstream text;
    // An empty file puts nothing into the stream, and the empty text is then refused as naming no
    // volume.
    text << file.rdbuf();
    return parseTrainingList(text.str(), listPath);
}
