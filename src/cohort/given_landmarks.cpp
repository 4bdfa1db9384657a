/*
 * Reads hand-placed landmarks from either of two Slicer formats, chosen by the file name's ending.
 * Both parsers reduce the text to the same map from upper-case label to RAS positions, converting
 * from LPS as they go, so later steps need not know the source format. Repeated labels are kept in
 * the map rather than overwritten. The final selection can therefore refuse an ambiguous AC, PC or
 * RP, while other labels may repeat freely.
 */
#include "cohort/given_landmarks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/failure.h"

namespace {

using Points = std::map<std::string, std::vector<Point3>>;  // upper-case label -> positions

// Being noreturn, it can close functions such as isLps and markupsPoints without a return value
// after it.
[[noreturn]] void refuse(const std::string& path, const std::string& why)
{
    throw Failure("\nError: no corrected landmarks could be read from " + path + ": " + why + ".\n\n", exitFailure);
}

// The lambda takes unsigned char because std::toupper is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Slicer states the frame as "RAS"/"LPS" (markups JSON) or "RAS"/"LPS"/"0"/"1" (fiducial tables).
bool isLps(const std::string& path, const std::string& system)
{
    const std::string name = upper(system);
    if (name == "RAS" || name == "0") {
        return false;
    }
    if (name == "LPS" || name == "1") {
        return true;
    }
    refuse(path, "the coordinate system '" + system + "' is neither RAS nor LPS");
}

// LPS and RAS differ in the sign of the first two axes: LPS (10, -20, 5) becomes RAS (-10, 20, 5).
Point3 inRas(const Point3& point, bool lps) { return lps ? Point3{-point[0], -point[1], point[2]} : point; }

std::string readWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw Failure("\nError: could not read the corrected landmarks " + path + ".\n\n", exitFailure);
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Returns the points of the first list that has both AC and PC. Lists are never merged, so an AC
// in one and a PC in another do not make a pair.
Points markupsPoints(const std::string& path, const std::string& text)
{
    // With exceptions turned off, a syntax error yields a discarded value, which the next test
    // turns into a Failure naming the file.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("markups") ||
        !document["markups"].is_array()) {
        refuse(path, "it is not a Slicer markups file (JSON with a \"markups\" list)");
    }
    for (const nlohmann::json& list : document["markups"]) {
        if (!list.is_object() || !list.contains("controlPoints") || !list["controlPoints"].is_array()) {
            continue;
        }
        // A list that does not state its frame is taken as LPS.
        const bool lps = isLps(path, list.value("coordinateSystem", std::string("LPS")));
        Points points;
        for (const nlohmann::json& point : list["controlPoints"]) {
            const nlohmann::json position = point.value("position", nlohmann::json());
            // A point without a text label or three numeric coordinates is passed over, not
            // refused; if it was the only AC or PC, the list no longer qualifies.
            if (!point.contains("label") || !point["label"].is_string() || !position.is_array() ||
                position.size() != 3 ||
                !std::all_of(position.begin(), position.end(), [](const nlohmann::json& v) { return v.is_number(); })) {
                continue;
            }
            points[upper(point["label"].get<std::string>())].push_back(
                inRas({position[0].get<double>(), position[1].get<double>(), position[2].get<double>()}, lps));
        }
        if (points.count("AC") && points.count("PC")) {
            return points;
        }
    }
    refuse(path, "no point list holds points labelled AC and PC");
}

// Empty fields between commas are kept, so later fields hold their positions; an empty field after
// a final comma is dropped.
std::vector<std::string> commaFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream words(line);
    std::string field;
    while (std::getline(words, field, ',')) {
        fields.push_back(field);
    }
    return fields;
}

// Accepts "nan" and "inf", which strtod can parse; onlyPoint rejects them for the landmarks
// actually used.
double number(const std::string& path, const std::string& field)
{
    char* end = nullptr;
    const double value = std::strtod(field.c_str(), &end);
    if (field.empty() || *end != '\0') {
        refuse(path, "'" + field + "' is not a number");
    }
    return value;
}

// Slicer's fiducial table: "# CoordinateSystem = RAS" (or LPS, 0, 1) among the comment lines, then lines
// of id,x,y,z,ow,ox,oy,oz,vis,sel,lock,label,...
Points fiducialTablePoints(const std::string& path, const std::string& text)
{
    // Rows are read as RAS until a comment line names another frame, which then applies to the
    // rows after it.
    bool lps = false;
    Points points;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The file is read in binary, so Windows line endings leave a carriage return that would
        // otherwise stick to the last field.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.rfind("#", 0) == 0) {
            const std::size_t equals = line.find('=');
            if (line.find("CoordinateSystem") != std::string::npos && equals != std::string::npos) {
                std::string system = line.substr(equals + 1);
                // Trims spaces on both sides, so " LPS " becomes "LPS". A value of spaces alone
                // ends up empty and is refused by isLps.
                system.erase(0, system.find_first_not_of(' '));
                lps = isLps(path, system.substr(0, system.find_last_not_of(' ') + 1));
            }
            continue;
        }
        const std::vector<std::string> fields = commaFields(line);
        // The label is field 11, counting from 0, so a shorter row cannot name a landmark and is
        // skipped.
        if (fields.size() < 12) {
            continue;
        }
        const Point3 position = {number(path, fields[1]), number(path, fields[2]), number(path, fields[3])};
        points[upper(fields[11])].push_back(inRas(position, lps));
    }
    return points;
}

// Insists on exactly one finite position for the label, since choosing among several would be
// arbitrary.
Point3 onlyPoint(const std::string& path, const Points& points, const std::string& label)
{
    const auto found = points.find(label);
    if (found == points.end()) {
        refuse(path, "it holds no point labelled " + label);
    }
    if (found->second.size() != 1) {
        refuse(path, "it holds " + std::to_string(found->second.size()) + " points labelled " + label);
    }
    const Point3& point = found->second.front();
    if (!std::all_of(point.begin(), point.end(), [](double v) { return std::isfinite(v); })) {
        refuse(path, "the position of " + label + " is not finite");
    }
    return point;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// The endings are compared with case, and any name ending in .json is tried as markups.
GivenLandmarks readGivenLandmarks(const std::string& path)
{
    const std::string text = readWhole(path);
    Points points;
    if (endsWith(path, ".fcsv")) {
        points = fiducialTablePoints(path, text);
    } else if (endsWith(path, ".json")) {
        points = markupsPoints(path, text);
    } else {
        refuse(path, "its name ends neither in .mrk.json nor in .fcsv");
    }
    GivenLandmarks given{onlyPoint(path, points, "AC"), onlyPoint(path, points, "PC"), std::nullopt};
    // RP may be absent, but once present it must meet the same rules as AC and PC.
    if (points.count("RP")) {
        given.rp = onlyPoint(path, points, "RP");
    }
    return given;
}
