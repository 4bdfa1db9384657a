/*
 * Turns the text sidecar beside a model into the levels its results are judged by. Parsing starts
 * from the defaults and replaces one measure per line, so a sidecar may name just some of them,
 * and a measure named twice keeps its last line. The numbers of a line are counted and checked for
 * order before they are stored, and the first bad line ends the parsing with a Failure that gives
 * its line number.
 */
#include "landmarks/plausible_ranges.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/failure.h"

namespace {

[[noreturn]] void refuseRanges(const std::string& path, int line, const std::string& why)
{
    throw Failure("\nError: the model's ranges " + path + ", line " + std::to_string(line) + ": " + why + ".\n\n",
                  exitFailure);
}

// The numbers after the measure's name, exactly `count` finite ones.
std::vector<double> numbersOf(std::istringstream& words, std::size_t count, const std::string& path, int line)
{
    std::vector<double> numbers;
    std::string word;
    while (words >> word) {
        std::size_t used = 0;
        double value = 0.0;
        try {
            value = std::stod(word, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // stod stops at the first character it cannot use, so "12mm" gives used = 2 against a size
        // of 4 and is refused. It accepts "nan" and "inf", which isfinite then turns away.
        if (used != word.size() || !std::isfinite(value)) {
            refuseRanges(path, line, "\"" + word + "\" is not a number");
        }
        numbers.push_back(value);
    }
    if (numbers.size() != count) {
        refuseRanges(path, line, "expected " + std::to_string(count) + " numbers");
    }
    return numbers;
}

ReviewLevels reviewLevels(std::istringstream& words, const std::string& path, int line)
{
    const std::vector<double> numbers = numbersOf(words, 2, path, line);
    if (!(numbers[0] < numbers[1])) {
        refuseRanges(path, line, "the review level must lie below the typical one");
    }
    return {numbers[0], numbers[1]};
}

UpperReviewLevels upperReviewLevels(std::istringstream& words, const std::string& path, int line)
{
    const std::vector<double> numbers = numbersOf(words, 2, path, line);
    if (!(numbers[0] >= 0.0 && numbers[0] < numbers[1])) {
        refuseRanges(path, line, "expected 0 <= TYPICAL < REVIEW_ABOVE");
    }
    return {numbers[0], numbers[1]};
}

}  // namespace

PlausibleRanges parsePlausibleRanges(const std::string& text, const std::string& path)
{
    PlausibleRanges ranges;
    std::istringstream lines(text);
    std::string content;
    int line = 0;
    while (std::getline(lines, content)) {
        line++;
        std::istringstream words(content);
        std::string name;
        // Blank lines and comments are skipped but still counted, so the line number in a message
        // matches the file. A '#' after the numbers starts no comment: it is taken as one more
        // number and refused.
        if (!(words >> name) || name[0] == '#') {
            continue;
        }
        if (name == "acpcDistanceMm") {
            const std::vector<double> numbers = numbersOf(words, 3, path, line);
            if (!(numbers[0] > 0.0 && numbers[0] < numbers[1] && numbers[2] >= 0.0)) {
                refuseRanges(path, line, "expected 0 < LOW < HIGH and a margin of 0 or more");
            }
            ranges.acpcLowMm = numbers[0];
            ranges.acpcHighMm = numbers[1];
            ranges.acpcMarginMm = numbers[2];
        } else if (name == "acScore") {
            ranges.acScore = reviewLevels(words, path, line);
        } else if (name == "pcScore") {
            ranges.pcScore = reviewLevels(words, path, line);
        } else if (name == "rpScore") {
            ranges.rpScore = reviewLevels(words, path, line);
        } else if (name == "planeCorrelation") {
            ranges.planeCorrelation = reviewLevels(words, path, line);
        } else if (name == "rpOffsetMm") {
            ranges.rpOffsetMm = upperReviewLevels(words, path, line);
        } else {
            refuseRanges(path, line, "unknown measure \"" + name + "\"");
        }
    }
    return ranges;
}

PlausibleRanges readPlausibleRanges(const std::string& modelPath)
{
    const std::string path = modelPath + ".ranges";
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return {};
    }
    std::ifstream file;
    // Opening a directory can succeed on some platforms, so only a regular file is opened;
    // anything else leaves the stream closed and is refused below.
    if (std::filesystem::is_regular_file(path, error)) {
        file.open(path);
    }
    std::ostringstream text;
    if (file.is_open()) {
        // An empty sidecar sets the fail bit on text, not on file, so it passes the check below
        // and gives the defaults.
        text << file.rdbuf();
    }
    if (!file.is_open() || file.bad()) {
        throw Failure("\nError: the model's ranges " + path + " cannot be read.\n\n", exitFailure);
    }
    return parsePlausibleRanges(text.str(), path);
}
