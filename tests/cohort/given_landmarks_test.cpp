/*
 * Checks readGivenLandmarks against files written to the system's temporary folder, both JSON
 * markups and comma-separated .fcsv lists. Whatever the form, AC, PC and the optional RP must come
 * back in RAS, so points stated in LPS have their first two coordinates negated on the way. The
 * accepting and refusing tests are driven by tables: a row's text becomes a file, its path goes to
 * the reader, and either the points or the thrown Failure are compared.
 */
#include "cohort/given_landmarks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/failure.h"

namespace {

// The stream is a temporary that closes at the end of its statement, so the text is on disk before
// the path is returned. Binary mode keeps the \r\n endings of some cases as written. A later call
// with the same name replaces the earlier file.
std::string writeTemporary(const std::string& name, const std::string& text)
{
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Both arguments are pasted in unescaped: points must be JSON objects joined by commas, with no
// comma after the last.
std::string markups(const std::string& system, const std::string& points)
{
    return R"({"@schema": "x", "markups": [{"type": "Fiducial", "coordinateSystem": ")" + system +
           R"(", "controlPoints": [)" + points + "]}]}";
}

// The labels mix cases on purpose: "pc" has to be found as PC, just as "AC" is found as AC.
const std::string acPcRp = R"({"label": "AC", "position": [1.5, -2.25, 3.0]},
                             {"label": "pc", "position": [0.5, -27.0, 2.0]},
                             {"label": "RP", "position": [0.0, -40.0, 20.0]})";

// Ends right where the frame's name or number is appended; fiducialColumns starts with the newline
// that closes that line.
const std::string fiducialHeader = "# Markups fiducial file version = 4.11\n# CoordinateSystem = ";
const std::string fiducialColumns = "\n# columns = id,x,y,z,ow,ox,oy,oz,vis,sel,lock,label,desc,associatedNodeID\n";

TEST(GivenLandmarks, EveryFormAndFrameGivesTheSameRasPoints)
{
    struct Case {
        const char* name;
        std::string text;
        bool lps;
    };
    const std::string fcsvRows =
        "1,1.5,-2.25,3,0,0,0,1,1,1,0,AC,,\n2,0.5,-27,2,0,0,0,1,1,1,0,PC,,\n"
        "3,0,-40,20,0,0,0,1,1,1,0,RP,,\n";
    // The same points as fcsvRows with x and y negated, so (-1.5, 2.25, 3) must be read as (1.5,
    // -2.25, 3). The \r\n endings also check that a carriage return does not disturb the reading
    // of a row.
    const std::string fcsvLpsRows =
        "1,-1.5,2.25,3,0,0,0,1,1,1,0,AC,,\r\n2,-0.5,27,2,0,0,0,1,1,1,0,PC,,\r\n"
        "3,-0,40,20,0,0,0,1,1,1,0,RP,,\r\n";
    // In the .fcsv header the frame may be a word or a number: 0 is read like RAS and 1 like LPS.
    // Frame names in JSON are accepted in either case.
    const Case cases[] = {
        {"ras.mrk.json", markups("RAS", acPcRp), false},
        {"lower-case ras.mrk.json", markups("ras", acPcRp), false},
        {"lower-case lps.mrk.json", markups("lps", R"({"label": "AC", "position": [-1.5, 2.25, 3.0]},
                           {"label": "PC", "position": [-0.5, 27.0, 2.0]},
                           {"label": "RP", "position": [-0.0, 40.0, 20.0]})"),
         true},
        // Slicer's own default when a list states no frame.
        {"unstated.mrk.json", R"({"markups": [{"type": "Fiducial", "controlPoints": [
                           {"label": "AC", "position": [-1.5, 2.25, 3.0]},
                           {"label": "PC", "position": [-0.5, 27.0, 2.0]},
                           {"label": "RP", "position": [-0.0, 40.0, 20.0]}]}]})",
         true},
        {"lps.mrk.json", markups("LPS", R"({"label": "AC", "position": [-1.5, 2.25, 3.0]},
                           {"label": "PC", "position": [-0.5, 27.0, 2.0]},
                           {"label": "RP", "position": [-0.0, 40.0, 20.0]})"),
         true},
        {"ras.fcsv", fiducialHeader + "RAS" + fiducialColumns + fcsvRows, false},
        {"ras0.fcsv", fiducialHeader + "0" + fiducialColumns + fcsvRows, false},
        {"lps1.fcsv", fiducialHeader + "1" + fiducialColumns + fcsvLpsRows, true},
        {"lps.fcsv", fiducialHeader + "LPS" + fiducialColumns + fcsvLpsRows, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GivenLandmarks given = readGivenLandmarks(writeTemporary(c.name, c.text));
        // Exact comparison works because values such as 1.5, -2.25 and 0.5 have exact binary
        // forms, and changing a sign rounds nothing.
        EXPECT_EQ(given.ac, (Point3{1.5, -2.25, 3.0}));
        EXPECT_EQ(given.pc, (Point3{0.5, -27.0, 2.0}));
        // Must be an ASSERT: the next check dereferences the optional, which is undefined when it
        // is empty.
        ASSERT_TRUE(given.rp.has_value());
        EXPECT_EQ(*given.rp, (Point3{0.0, -40.0, 20.0}));
    }
}

TEST(GivenLandmarks, RpIsOptionalAndOtherListsArePassedOver)
{
    // The first list holds only a point labelled X, so the reader has to go on to the second list
    // to find AC and PC instead of giving up on the first.
    const std::string text =
        R"({"markups": [{"coordinateSystem": "RAS", "controlPoints": [{"label": "X", "position": [9, 9, 9]}]},
                        {"coordinateSystem": "RAS", "controlPoints": [
                           {"label": "AC", "position": [1, 2, 3]}, {"label": "PC", "position": [1, -24, 3]}]}]})";
    const GivenLandmarks given = readGivenLandmarks(writeTemporary("two_lists.mrk.json", text));
    EXPECT_EQ(given.ac, (Point3{1, 2, 3}));
    EXPECT_EQ(given.pc, (Point3{1, -24, 3}));
    EXPECT_FALSE(given.rp.has_value());
}

TEST(GivenLandmarks, UnusableFilesAreRefusedNamingTheFileAndTheReason)
{
    struct Case {
        const char* name;
        std::string text;
        const char* expected;
    };
    // Each row has one fault. In two_ac the added label is lower-case "ac", which counts as a
    // second AC. An empty frame name is refused, unlike a frame left out altogether, which is
    // taken as LPS. In word.fcsv the y value is the letter x, and the message quotes it.
    const Case cases[] = {
        {"no_pc.mrk.json", markups("RAS", R"({"label": "AC", "position": [1, 2, 3]})"), "labelled AC and PC"},
        {"two_ac.mrk.json", markups("RAS", acPcRp + R"(, {"label": "ac", "position": [0, 0, 0]})"),
         "holds 2 points labelled AC"},
        {"frame.mrk.json", markups("IJK", acPcRp), "the coordinate system 'IJK' is neither RAS nor LPS"},
        {"empty frame.mrk.json", markups("", acPcRp), "the coordinate system '' is neither RAS nor LPS"},
        {"broken.mrk.json", "{\"markups\": [", "not a Slicer markups file"},
        {"list.mrk.json", "[1, 2]", "not a Slicer markups file"},
        {"no_pc.fcsv", fiducialHeader + "RAS" + fiducialColumns + "1,1,2,3,0,0,0,1,1,1,0,AC,,\n",
         "no point labelled PC"},
        {"word.fcsv", fiducialHeader + "RAS" + fiducialColumns + "1,1,x,3,0,0,0,1,1,1,0,AC,,\n", "'x' is not a number"},
        {"landmarks.txt", "AC 1 2 3\n", "ends neither in .mrk.json nor in .fcsv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeTemporary(c.name, c.text);
        try {
            readGivenLandmarks(path);
            // Reached only when the reader returns normally; without it a wrongly accepted file
            // would pass the test unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.status(), exitFailure);
            // The message must hold the full path as well as the reason, so that a user with many
            // files can tell which one was refused.
            EXPECT_NE(std::string(failure.what()).find(path), std::string::npos) << failure.what();
            EXPECT_NE(std::string(failure.what()).find(c.expected), std::string::npos) << failure.what();
        }
    }
}

}  // namespace
