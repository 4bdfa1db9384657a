/*
 * Checks the JSON landmark report against worked numbers, the published schema and the text of the
 * transformation file. Each test feeds a made-up model and two hand-made volumes to
 * landmarkReport, then reads the resulting JSON directly or writes it to a temporary folder first.
 * The order of the volumes matters throughout: entry 0 is the target, which reports no world
 * positions, and entry 1 the subject, which does. Python's validator judges the written files, so
 * those tests need /usr/bin/python3 with jsonschema.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../support/scratch_folder.h"
#include "common/failure.h"
#include "estimate_fixture.h"
#include "imageio/nifti_world_frame.h"
#include "outputs/landmark_report.h"
#include "outputs/transformation_file.h"

namespace {

using nlohmann::json;

// The fractions used here (1.5, -5.5, -1.25) are exact in binary, so the tests can compare the
// reported doubles with EXPECT_EQ although the fields are set from floats.
ReportedModel sampleModel()
{
    ReportedModel model;
    model.path = "/models/T1acpc.mdl";
    // Filled by position, so the values follow the declared order of the header's fields: the
    // first is read back as nxHR (128), the third as dxHR (1.5) and the last as nrot (9).
    model.header = {128, 48, 1.5f, 64, 7, 6, 3, 100, 4, 3, 50, 5, 3, 75, 9};
    model.tail.PCoffset[0] = 30.0f;
    model.tail.PCoffset[1] = -5.5f;
    model.tail.ACalong = 27.0f;
    model.tail.ACacross = -1.25f;
    model.tail.RPcenter[0] = 2.0f;
    model.tail.RPcenter[1] = 3.0f;
    return model;
}

// Voxel indices (i, j, k, 1) -> world RAS mm of a file whose k runs to the left, i to anterior, j to superior.
Affine4 sampleVoxelToWorld()
{
    // Row-major: world x = 30 - 2.5k, y = i - 40, z = 1.2j - 60. The column lengths 1, 1.2 and 2.5
    // are the fixture's voxel sizes and must stay so, or world and centred distances would
    // disagree.
    return {0.0, 0.0, -2.5, 30.0, 1.0, 0.0, 0.0, -40.0, 0.0, 1.2, 0.0, -60.0, 0.0, 0.0, 0.0, 1.0};
}

// The two Tmsp set only how each head lies in its volume; the levelled landmarks are the same for
// both, so the AC-PC distance is too.
std::vector<ReportedVolume> sampleVolumes(const Matrix4& targetTmsp, const Matrix4& subjectTmsp)
{
    const VolumeEstimate targetEstimate = handMadeEstimate(targetTmsp);
    // The ANALYZE target's world is the frame of its orientation code, which the report leaves out.
    ReportedVolume target{"target", "heads/target.hdr", targetEstimate,
                          widen(voxelToWorldOfCode(targetEstimate.orientationCode, targetEstimate.geometry)), false};
    // The closing true goes with the worldRasMm entries the tests expect for the subject; the
    // target's false goes with their absence.
    ReportedVolume subject{"subject", "heads/subject.nii.gz", handMadeEstimate(subjectTmsp), sampleVoxelToWorld(),
                           true};
    return {target, subject};
}

// Taken from the source tree, so a change to the report's layout has to be made in this schema as
// well.
const std::string schemaPath = std::string(TESSALOID_SOURCE_DIR) + "/docs/landmarks.schema.json";

// Exit status of Python's JSON Schema validator on the file.
int validateAgainstSchema(const std::string& path)
{
    // The report is argv[1] and the schema argv[2]. A mismatch raises an exception, which ends
    // Python with a nonzero status; its traceback is discarded. The script stands in single quotes
    // for the shell, so it can't contain one itself.
    const std::string command =
        "/usr/bin/python3 -c 'import json, sys, jsonschema; "
        "jsonschema.validate(json.load(open(sys.argv[1])), json.load(open(sys.argv[2])))' '" +
        path + "' '" + schemaPath + "' 2>/dev/null";
    // On POSIX this is a wait status, where exit code 1 shows as 256, so compare it only with 0.
    return std::system(command.c_str());
}

// The size is asserted first because indexing a const json array past its end is undefined. A
// failed ASSERT leaves only this helper; the calling test goes on.
void expectTriple(const json& value, double x, double y, double z, double tolerance)
{
    ASSERT_EQ(value.size(), 3u);
    EXPECT_NEAR(value[0].get<double>(), x, tolerance);
    EXPECT_NEAR(value[1].get<double>(), y, tolerance);
    EXPECT_NEAR(value[2].get<double>(), z, tolerance);
}

// The 4 x 4 matrix printed in the rows that follow the given block title of a transformation file.
std::array<double, 16> printedBlock(const std::string& text, const std::string& title)
{
    std::array<double, 16> matrix{};
    // Starts just after the first occurrence of the title, which must be in the text.
    std::istringstream lines(text.substr(text.find(title) + title.size()));
    std::string line;
    // Drops the rest of the title's own line, so that the next line read is the matrix's first
    // row.
    std::getline(lines, line);
    for (std::size_t row = 0; row < 4; row++) {
        std::getline(lines, line);
        // Rows may be commented out: a line whose last '#' is its first character loses the two
        // characters "# ", while a line without '#' is read from its start.
        std::istringstream numbers(line.substr(line.rfind('#') == 0 ? 2 : 0));
        for (std::size_t column = 0; column < 4; column++) {
            numbers >> matrix[row * 4 + column];
        }
    }
    return matrix;
}

}  // namespace

TEST(LandmarkReport, ValidatesAgainstTheSchemaWhichRefusesABrokenReport)
{
    // The three radii are in the order RP, AC, PC.
    const json report = landmarkReport(sampleModel(), {50.0, 15.0, 100.0},
                                       sampleVolumes(rigidTmsp(3, -4, 10, 1, 2, 3), rigidTmsp(0, 0, 0, 0, 0, 0)));
    TemporaryFolder folder;
    writeLandmarkReport(folder.path("run.json"), report);
    // The valid report has to pass first: a Python that could not run would also give a nonzero
    // status, and the refusals below would then prove nothing.
    EXPECT_EQ(validateAgainstSchema(folder.path("run.json")), 0);

    // The validator and the schema do check: each of these breaks the documented layout.
    struct Breakage {
        const char* what;
        json::json_pointer at;
        // Null means that the key is to be removed; other values replace what is there.
        json value;
    };
    const Breakage breakages[] = {
        {"AC without voxel indices", json::json_pointer("/volumes/0/landmarks/AC/voxel"), nullptr},
        {"a two-number point", json::json_pointer("/volumes/0/landmarks/PC/centredMm"), json::array({1.0, 2.0})},
        {"a negative time", json::json_pointer("/volumes/1/stageSeconds/detection"), -1.0},
        {"a third candidate", json::json_pointer("/volumes/1/detection/chosenCandidate"), 3},
        {"a bad orientation code", json::json_pointer("/volumes/0/orientationCode"), "RASL"},
    };
    for (const Breakage& breakage : breakages) {
        SCOPED_TRACE(breakage.what);
        // A fresh copy each time, so that every refusal comes from one breakage alone.
        json broken = report;
        if (breakage.value.is_null()) {
            // Erasing needs the parent object and the key: /volumes/0/landmarks/AC/voxel splits
            // into .../landmarks/AC and "voxel".
            broken.at(breakage.at.parent_pointer()).erase(breakage.at.back());
        } else {
            // at() throws if the path doesn't exist, where operator[] would add a new key, so a
            // renamed field can't go unnoticed here.
            broken.at(breakage.at) = breakage.value;
        }
        writeLandmarkReport(folder.path("broken.json"), broken);
        EXPECT_NE(validateAgainstSchema(folder.path("broken.json")), 0);
    }
}

TEST(LandmarkReport, AcAndPcAgreeWithTheTransformationFileComments)
{
    const std::vector<ReportedVolume> volumes =
        sampleVolumes(rigidTmsp(7, -12, 25, 10.5f, -3.25f, 4), rigidTmsp(-20, 5, -3, -8, 6, -2.5f));
    const json report = landmarkReport(sampleModel(), {50.0, 15.0, 15.0}, volumes);
    RunTransformations transformations;
    // The same estimates feed both the report and the transformation file, so the two outputs can
    // be held against each other: the report's centred points, sent through the printed matrices,
    // must land on the AC-PC axis.
    transformations.target = volumes[0].estimate.acpc;
    transformations.subject = volumes[1].estimate.acpc;
    transformations.subjectToTarget = identity4();
    const std::string text = transformationFileText("t.hdr", "s.nii.gz", transformations);
    const std::string titles[] = {"# t.hdr to ACPC transformation:", "# s.nii.gz to ACPC transformation:"};

    for (std::size_t v = 0; v < 2; v++) {
        SCOPED_TRACE(titles[v]);
        const std::array<double, 16> printed = printedBlock(text, titles[v]);
        const json& volume = report["volumes"][v];
        const double length = volume["acpcDistanceMm"].get<double>();
        // From (-12, 3, 0) to (14, 1, 0) is 26 along x and 2 along y, about 26.08 mm; the rigid
        // Tmsp doesn't change it.
        EXPECT_NEAR(length, std::hypot(26.0, 2.0), 1e-12);
        for (const auto& [name, expectedX] : {std::pair{"AC", -length / 2}, std::pair{"PC", length / 2}}) {
            SCOPED_TRACE(name);
            const std::vector<double> centred = volume["landmarks"][name]["centredMm"].get<std::vector<double>>();
            for (std::size_t row = 0; row < 3; row++) {
                // Starts from the translation column; the loop adds the rotated coordinates.
                double mapped = printed[row * 4 + 3];
                double printingError = 0.5e-6;
                for (std::size_t column = 0; column < 3; column++) {
                    mapped += printed[row * 4 + column] * centred[column];
                    // A coefficient's rounding error grows with the coordinate it multiplies: a
                    // point (-12, 3, 0) allows 0.5e-6 * (1 + 12 + 3) = 8e-6 mm.
                    printingError += 0.5e-6 * std::fabs(centred[column]);
                }
                // Each printed element is off by at most half its last digit; float rounding adds a little.
                EXPECT_NEAR(mapped, row == 0 ? expectedX : 0.0, printingError + 2e-5);
            }
            expectTriple(volume["landmarks"][name]["acpcMm"], expectedX, 0.0, 0.0, 2e-5);
        }
    }
}

TEST(LandmarkReport, PositionsInEachFrameOfAnUnturnedVolume)
{
    // With Tmsp the identity, centred mm are the levelled positions; voxel i = x/1 + 49.5,
    // j = y/1.2 + 59.5, k = z/2.5 + 29.5; world = (30 - 2.5k, i - 40, 1.2j - 60).
    const json report = landmarkReport(sampleModel(), {50.0, 15.0, 15.0}, sampleVolumes(identity4(), identity4()));
    struct Row {
        const char* landmark;
        Point3 centred;
        Point3 voxel;
        Point3 world;
    };
    // Example, RP: i = 40 + 49.5 = 89.5 and k = 2 / 2.5 + 29.5 = 30.3, so world x = 30 - 75.75 =
    // -45.75 and y = 89.5 - 40 = 49.5.
    const Row rows[] = {
        {"AC", {-12.0, 3.0, 0.0}, {37.5, 62.0, 29.5}, {-43.75, -2.5, 14.4}},
        {"PC", {14.0, 1.0, 0.0}, {63.5, 59.5 + 1.0 / 1.2, 29.5}, {-43.75, 23.5, 12.4}},
        {"RP", {40.0, -10.0, 2.0}, {89.5, 59.5 - 10.0 / 1.2, 30.3}, {-45.75, 49.5, 1.4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.landmark);
        const json& target = report["volumes"][0]["landmarks"][row.landmark];
        const json& subject = report["volumes"][1]["landmarks"][row.landmark];
        expectTriple(target["centredMm"], row.centred[0], row.centred[1], row.centred[2], 1e-12);
        // Looser than the centred check because 1.2 has no exact float value.
        expectTriple(target["voxel"], row.voxel[0], row.voxel[1], row.voxel[2], 1e-5);
        EXPECT_FALSE(target.contains("worldRasMm"));
        expectTriple(subject["worldRasMm"], row.world[0], row.world[1], row.world[2], 1e-5);
    }
}

TEST(LandmarkReport, MidSagittalPlaneInEachFrame)
{
    // Unturned: the plane z = 0 is k = 29.5 in voxels, and world x = 30 - 2.5 * 29.5 = -43.75 with the
    // normal toward the left (world -x), so -x = 43.75.
    const json unturned = landmarkReport(sampleModel(), {50.0, 15.0, 15.0}, sampleVolumes(identity4(), identity4()));
    // A plane is given as a unit normal and an offset: the points p with normal . p = offset, in
    // the units of that frame.
    const json& plane = unturned["volumes"][1]["midSagittalPlane"];
    expectTriple(plane["centredMm"]["normal"], 0.0, 0.0, 1.0, 1e-12);
    EXPECT_NEAR(plane["centredMm"]["offset"].get<double>(), 0.0, 1e-12);
    expectTriple(plane["voxel"]["normal"], 0.0, 0.0, 1.0, 1e-12);
    EXPECT_NEAR(plane["voxel"]["offset"].get<double>(), 29.5, 1e-12);
    expectTriple(plane["worldRasMm"]["normal"], -1.0, 0.0, 0.0, 1e-12);
    EXPECT_NEAR(plane["worldRasMm"]["offset"].get<double>(), 43.75, 1e-12);
    EXPECT_FALSE(unturned["volumes"][0]["midSagittalPlane"].contains("worldRasMm"));

    // Turned and shifted: the found plane holds the landmarks that the found Tmsp maps to z = 0, in
    // every frame, and its normal is Tmsp's z row.
    const Matrix4 Tmsp = rigidTmsp(10, -20, 30, 4, -5, 6);
    const json turned = landmarkReport(sampleModel(), {50.0, 15.0, 15.0}, sampleVolumes(Tmsp, Tmsp));
    const json& volume = turned["volumes"][1];
    expectTriple(volume["midSagittalPlane"]["centredMm"]["normal"], Tmsp[8], Tmsp[9], Tmsp[10], 1e-6);
    for (const char* frame : {"centredMm", "voxel", "worldRasMm"}) {
        SCOPED_TRACE(frame);
        const std::vector<double> normal = volume["midSagittalPlane"][frame]["normal"].get<std::vector<double>>();
        // Voxels are not cubes, so the normal's direction differs between frames: (a, b, c) in
        // centred mm goes as (a, 1.2b, 2.5c) in voxels and has to be brought back to length 1.
        EXPECT_NEAR(std::hypot(normal[0], normal[1], normal[2]), 1.0, 1e-12);
        // RP is left out because its levelled z is 2 mm, off the plane.
        for (const char* landmark : {"AC", "PC"}) {
            const std::vector<double> p = volume["landmarks"][landmark][frame].get<std::vector<double>>();
            const double side = normal[0] * p[0] + normal[1] * p[1] + normal[2] * p[2];
            EXPECT_NEAR(side, volume["midSagittalPlane"][frame]["offset"].get<double>(), 1e-4) << landmark;
        }
    }
}

TEST(LandmarkReport, ChosenAndOtherCandidateScores)
{
    struct Row {
        int chosen;
        int reported;
        double chosenSum;
        double otherSum;
    };
    // The estimate counts candidates from 0, the report from 1. The sums stay with their
    // candidates, 0.5 + 0.25 for the second and 0.125 + 0.375 for the first, so changing the
    // choice swaps them.
    const Row rows[] = {{0, 1, 0.5, 0.75}, {1, 2, 0.75, 0.5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chosen);
        std::vector<ReportedVolume> volumes = sampleVolumes(identity4(), identity4());
        volumes[0].estimate.chosen = row.chosen;
        // Copied, not bound by reference, since the report it is taken from is a temporary.
        const json detection = landmarkReport(sampleModel(), {50.0, 15.0, 15.0}, volumes)["volumes"][0]["detection"];
        EXPECT_EQ(detection["chosenCandidate"].get<int>(), row.reported);
        EXPECT_EQ(detection["chosen"]["scoreSum"].get<double>(), row.chosenSum);
        EXPECT_EQ(detection["other"]["scoreSum"].get<double>(), row.otherSum);
    }
}

TEST(LandmarkReport, RecordsModelRadiiCodeTimesAndTransformation)
{
    // The quarter turn gives the subject's matrix large off-diagonal entries of opposite sign, so
    // swapped rows and columns would show below.
    const std::vector<ReportedVolume> volumes = sampleVolumes(identity4(), rigidTmsp(0, 0, 90, 0, 0, 0));
    // Three different radii, so that a mix-up between landmarks can't pass.
    const json report = landmarkReport(sampleModel(), {200.0, 15.0, 100.0}, volumes);
    EXPECT_EQ(report["model"]["file"], "/models/T1acpc.mdl");
    EXPECT_EQ(report["model"]["header"]["nxHR"], 128);
    EXPECT_EQ(report["model"]["header"]["dxHR"], 1.5);
    EXPECT_EQ(report["model"]["header"]["nrot"], 9);
    EXPECT_EQ(report["model"]["tail"]["PCoffset"], json::array({30.0, -5.5}));
    EXPECT_EQ(report["model"]["tail"]["ACacross"], -1.25);
    EXPECT_EQ(report["searchRadiiMm"], json({{"RP", 200.0}, {"AC", 15.0}, {"PC", 100.0}}));
    const json& subject = report["volumes"][1];
    EXPECT_EQ(subject["role"], "subject");
    EXPECT_EQ(subject["file"], "heads/subject.nii.gz");
    EXPECT_EQ(subject["orientationCode"], "RAS");
    EXPECT_EQ(subject["grid"]["size"], json::array({100, 120, 60}));
    EXPECT_EQ(subject["stageSeconds"],
              json({{"reading", 1.5}, {"planeSearch", 2.25}, {"detection", 3.0}, {"writing", 0.125}}));
    // The flat row-major matrix becomes nested rows: entry 7 is row 1, column 3.
    for (std::size_t entry = 0; entry < 16; entry++) {
        EXPECT_EQ(subject["acpcTransformation"][entry / 4][entry % 4].get<double>(),
                  static_cast<double>(volumes[1].estimate.acpc[entry]));
    }
}

TEST(LandmarkReport, WrittenInPlaceOrRefused)
{
    TemporaryFolder folder;
    const json report = landmarkReport(sampleModel(), {50.0, 15.0, 15.0}, sampleVolumes(identity4(), identity4()));
    writeLandmarkReport(folder.path("run.json"), report);
    // The finished report must be the only entry: no temporary file may stay behind.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"run.json"});
    std::ifstream written(folder.path("run.json"));
    // Exact equality holds because the JSON library prints doubles with enough digits to read back
    // the same value.
    EXPECT_EQ(json::parse(written), report);

    const std::string missing = folder.path("no-such-folder/run.json");
    try {
        writeLandmarkReport(missing, report);
        FAIL() << "a report in a missing folder was accepted";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "\nError: could not write to " + missing + ", aborting ...\n");
        EXPECT_EQ(failure.status(), exitFailure);
    }
    // The refused write leaves the earlier report in place and adds nothing to the folder.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"run.json"});
}

// A head found turned because it faces backwards in its header says so, and the schema takes it; a head
// facing as its header says carries no such key.
TEST(LandmarkReport, SaysWhenTheHeaderFacesBackwards)
{
    std::vector<ReportedVolume> volumes = sampleVolumes(identity4(), identity4());
    volumes[1].estimate.headerFacesBackwards = true;
    const json report = landmarkReport(sampleModel(), {50.0, 15.0, 15.0}, volumes);
    // The key is absent for an ordinary head, not present as false.
    EXPECT_FALSE(report["volumes"][0].contains("headerFacesBackwards"));
    EXPECT_EQ(report["volumes"][1]["headerFacesBackwards"], true);
    TemporaryFolder folder;
    writeLandmarkReport(folder.path("run.json"), report);
    EXPECT_EQ(validateAgainstSchema(folder.path("run.json")), 0);
}
