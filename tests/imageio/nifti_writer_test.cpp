/*
 * Checks the two ways of writing a NIfTI file: writeNiftiVolume makes one from 16-bit voxels, a
 * grid and a world, and writeNiftiCopyWithNewWorld copies an existing one with just its world
 * replaced. Results are read back through the project's reader and, where that would hide a field,
 * through the NIfTI library itself. For compressed output and for the shortcuts of the copy, whole
 * files are compared byte by byte with a plainly written one. The scratch folder's listing shows
 * in several tests that nothing else was left behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nifti1_io.h>
#include <zlib.h>

#include "analyze_fixture.h"
#include "common/failure.h"
#include "imageio/nifti_reader.h"
#include "imageio/nifti_writer.h"
#include "nifti_fixture.h"

namespace {

void expectMatrixNear(const Matrix4& actual, const Matrix4& expected, float tolerance)
{
    for (int e = 0; e < 16; ++e) {
        EXPECT_NEAR(actual[e], expected[e], tolerance) << "element " << e;
    }
}

struct HandednessCase {
    const char* what;
    const char* name;
    Matrix4 voxelToWorld;
};

TEST(WriteNiftiVolume, RoundTripsVoxelsGridAndWorldForBothHandednesses)
{
    const dim grid{4, 3, 2, 1, 1.5f, 2.0f, 0.75f, 0.0f};
    std::vector<short> voxels(24);
    for (std::size_t v = 0; v < voxels.size(); ++v) {
        // The values run from -12000 to 23 * 1000 - 12000 = 11000, so both signs are covered and
        // all fit a short.
        voxels[v] = static_cast<short>(1000 * static_cast<int>(v) - 12000);
    }
    const Matrix4 right = turnedAboutZ(20.0f, 1.5f, 2.0f, 0.75f, -30.0f, 12.0f, 4.0f);
    Matrix4 left = right;  // the k axis reversed: a left-handed grid, qfac -1
    // Elements 2, 6 and 10 are the k column of the row-by-row matrix; the shift in 3, 7 and 11
    // stays as it is.
    left[2] = -left[2];
    left[6] = -left[6];
    left[10] = -left[10];
    const std::vector<HandednessCase> cases = {
        {"right-handed, compressed", "right.nii.gz", right},
        {"left-handed", "left.nii", left},
    };
    ScratchFolder folder;
    for (const HandednessCase& row : cases) {
        SCOPED_TRACE(row.what);
        // Level 0 is passed for both names, and the name ending in .gz must still become a gzip
        // file, as the check of its first byte after the loop shows.
        writeNiftiVolume(folder.path(row.name), voxels, grid, row.voxelToWorld, niftiWorldAlignedAnatomy, 1.0, 0, 0);
        const NiftiVolume back = readNiftiVolume(folder.path(row.name));
        EXPECT_EQ(back.voxels, voxels);
        EXPECT_EQ(back.header.geometry.nx, 4);
        EXPECT_FLOAT_EQ(back.header.geometry.dz, 0.75f);
        ASSERT_TRUE(back.header.voxelToWorld.has_value());
        // The reader prefers the sform, so this comparison covers the sform alone and the qform
        // needs its own check.
        expectMatrixNear(*back.header.voxelToWorld, row.voxelToWorld, 1e-5f);
        // The qform alone must say the same.
        nifti_image* image = nifti_image_read(folder.path(row.name).c_str(), 0);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->sform_code, niftiWorldAlignedAnatomy);
        EXPECT_EQ(image->qform_code, niftiWorldAlignedAnatomy);
        Matrix4 qform{};
        for (int e = 0; e < 16; ++e) {
            // Copies the library's row and column form into the flat one: element 7 is row 1,
            // column 3, the y shift.
            qform[e] = image->qto_xyz.m[e / 4][e % 4];
        }
        // The tolerance is wider than for the sform, because this matrix is rebuilt from a
        // quaternion, the voxel sizes and the handedness factor instead of being stored element by
        // element.
        expectMatrixNear(qform, row.voxelToWorld, 1e-4f);
        nifti_image_free(image);
    }
    EXPECT_EQ(readFileBytes(folder.path("right.nii.gz"))[0], 0x1f);  // gzip magic
    // Exactly the two files asked for: a temporary file left by the writer would show here.
    EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"left.nii", "right.nii.gz"}));
}

TEST(WriteNiftiVolume, StoresAnIntensityScaleAsTheSlopeThatUndoesIt)
{
    ScratchFolder folder;
    const dim grid{2, 1, 1, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    // A scale of 32767 / 2 means that the real value 2 was stored as 32767. The slope must be the
    // inverse, 2 / 32767, so that a program applying it gets 32767 * 2 / 32767 = 2 again.
    writeNiftiVolume(folder.path("scaled.nii"), {32767, 16384}, grid, identity4(), niftiWorldScanner, 32767.0 / 2, 0, 0);
    nifti_image* image = nifti_image_read(folder.path("scaled.nii").c_str(), 0);
    ASSERT_NE(image, nullptr);
    EXPECT_FLOAT_EQ(image->scl_slope, static_cast<float>(2.0 / 32767));
    EXPECT_EQ(image->scl_inter, 0.0f);
    nifti_image_free(image);
}

TEST(WriteNiftiCopyWithNewWorld, KeepsTypeVolumesAndValuesAndChangesOnlyTheWorld)
{
    ScratchFolder folder;
    NiftiFixture fixture;
    fixture.datatype = DT_FLOAT32;
    fixture.nx = 2;
    fixture.ny = 1;
    fixture.nz = 1;
    fixture.nt = 2;
    // Fractions, a value far beyond a short and a second volume: a copy made from the reader's
    // 16-bit voxels would lose all of these, so the copy has to take the data as stored.
    fixture.values = {0.25, -3.5, 7.0, 1e6};
    fixture.sclSlope = 2.0f;
    writeNiftiFixture(folder.path("in.hdr"), fixture);  // a NIfTI pair in, a single file out
    const Matrix4 world = turnedAboutZ(-35.0f, 1, 1, 1, 5, 6, 7);
    // The pair was written under its .hdr name and is given here by its .img name.
    writeNiftiCopyWithNewWorld(folder.path("in.img"), folder.path("out.nii.gz"), world, niftiWorldAlignedAnatomy, 0, 0);
    nifti_image* image = nifti_image_read(folder.path("out.nii.gz").c_str(), 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->datatype, DT_FLOAT32);
    EXPECT_EQ(image->nt, 2);
    EXPECT_EQ(image->scl_slope, 2.0f);
    const float* values = static_cast<const float*>(image->data);
    // The library loads stored values without applying the slope, so they must equal the fixture's
    // own, not twice as much. Together with the unchanged slope this shows that the scaling was
    // neither applied nor dropped.
    EXPECT_EQ(std::vector<float>(values, values + 4), (std::vector<float>{0.25f, -3.5f, 7.0f, 1e6f}));
    EXPECT_EQ(image->sform_code, niftiWorldAlignedAnatomy);
    nifti_image_free(image);
    expectMatrixNear(*readNiftiHeaderGeometry(folder.path("out.nii.gz")).voxelToWorld, world, 1e-5f);
}

// The whole file as zlib's gzip reader gives it back.
std::vector<unsigned char> gunzipped(const std::string& path)
{
    // A failed open is noted with EXPECT because an ASSERT cannot be used in a function that
    // returns a value. The null checks below then make the result empty instead of passing a null
    // file on.
    gzFile file = gzopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << path;
    std::vector<unsigned char> bytes;
    unsigned char block[4096];
    // gzread gives 0 at the end and a negative number on an error. Both end the loop, so damaged
    // data shows up as bytes missing from the comparison.
    for (int read = 0; file != nullptr && (read = gzread(file, block, sizeof block)) > 0;) {
        bytes.insert(bytes.end(), block, block + read);
    }
    if (file != nullptr) {
        gzclose(file);
    }
    return bytes;
}

// A .nii.gz compressed by libdeflate holds exactly the bytes the library writes to a .nii: for a new
// 16-bit volume with a scale, and for a copy of a 4-D float file with two extensions (the extender,
// the extensions and the padding before the voxels), at the fastest, the default and the best level.
TEST(WriteNiftiVolume, ADeflatedFileHoldsTheLibrarysBytes)
{
    ScratchFolder folder;
    NiftiFixture fixture;
    fixture.datatype = DT_FLOAT32;
    fixture.nx = 3, fixture.ny = 2, fixture.nz = 2, fixture.nt = 2;
    for (int v = 0; v < 24; v++) {
        fixture.values.push_back(v * 0.75 - 4.0);
    }
    writeNiftiFixture(folder.path("plain.nii"), fixture);
    nifti_image* extended = nifti_image_read(folder.path("plain.nii").c_str(), 1);
    ASSERT_NE(extended, nullptr);
    // The lengths 21 and 18 count the characters without the ending zero. With its 8 bytes of size
    // and code, an extension is padded to a multiple of 16, so each takes 32 bytes and the voxels
    // start later than byte 352.
    ASSERT_EQ(nifti_add_extension(extended, "acquired on a Tuesday", 21, NIFTI_ECODE_COMMENT), 0);
    ASSERT_EQ(nifti_add_extension(extended, "<AFNI_attributes/>", 18, NIFTI_ECODE_AFNI), 0);
    // Without a new name the image would be written over plain.nii, which it was read from.
    ASSERT_EQ(nifti_set_filenames(extended, folder.path("extended.nii").c_str(), 0, 1), 0);
    nifti_image_write(extended);
    nifti_image_free(extended);

    const dim grid{5, 3, 2, 1, 1.5f, 2.0f, 0.75f, 0.0f};
    std::vector<short> voxels(30);
    for (std::size_t v = 0; v < voxels.size(); ++v) {
        // From -30000 to 29 * 2017 - 30000 = 28493, within a short.
        voxels[v] = static_cast<short>(2017 * static_cast<int>(v) - 30000);
    }
    const Matrix4 world = turnedAboutZ(20.0f, 1.5f, 2.0f, 0.75f, -30.0f, 12.0f, 4.0f);
    const auto writeVolume = [&](const std::string& name, int level) {
        writeNiftiVolume(folder.path(name), voxels, grid, world, niftiWorldAlignedAnatomy, 0.25, level, 0);
    };
    const auto writeCopy = [&](const std::string& name, int level) {
        writeNiftiCopyWithNewWorld(folder.path("extended.nii"), folder.path(name), world, niftiWorldAlignedAnatomy,
                                   level, 0);
    };
    // The uncompressed files are the reference for all levels, so they are written once, before
    // the loop. The .gz files are written anew at each level.
    writeVolume("volume.nii", 0);
    writeCopy("copy.nii", 0);
    for (const int level : {1, 6, 12}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        writeVolume("volume.nii.gz", level);
        writeCopy("copy.nii.gz", level);
        // Compressed bytes may differ from level to level, so the comparison is made after
        // decompression. It covers header, extensions, padding and voxels at once.
        EXPECT_EQ(gunzipped(folder.path("volume.nii.gz")), readFileBytes(folder.path("volume.nii")));
        EXPECT_EQ(gunzipped(folder.path("copy.nii.gz")), readFileBytes(folder.path("copy.nii")));
    }
    EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"copy.nii", "copy.nii.gz", "extended.nii", "plain.nii",
                                                            "volume.nii", "volume.nii.gz"}));
}

// Only a file whose voxels are read back as they are stored may be copied from them; such a copy holds
// the bytes of a copy made by reading the whole file again, extensions and all, whether its header comes
// from the bytes the reader kept or, with extensions, from the file; for a plain and a compressed file,
// with an sform, a qform or both.
TEST(WriteNiftiCopyWithNewWorld, FromTheVoxelsAsStoredTheSameBytesAsFromTheFile)
{
    struct Row {
        const char* what;
        int datatype;
        int nt;
        float slope;
        bool asStored;
    };
    // Slope 0 means no scaling, and slope 1 with intercept 0 changes nothing, so both leave the
    // voxels as stored. Slope 2 changes the values, 8-bit voxels are widened to shorts, and of two
    // volumes just the first is read, so none of these could stand in for the file's data.
    const Row rows[] = {
        {"16-bit", DT_INT16, 1, 0.0f, true},
        {"16-bit with a slope of 1", DT_INT16, 1, 1.0f, true},
        {"16-bit scaled", DT_INT16, 1, 2.0f, false},
        {"unsigned 8-bit", DT_UINT8, 1, 0.0f, false},
        {"16-bit, two volumes", DT_INT16, 2, 0.0f, false},
    };
    struct Form {
        const char* name;
        int sformCode;
        int qformCode;
        bool extended;
    };
    const Form forms[] = {
        {"in.nii.gz", 2, 1, false}, {"in.nii", 1, 0, false}, {"in.nii", 0, 1, false}, {"in.nii.gz", 2, 1, true}};
    ScratchFolder folder;
    for (const Row& row : rows) {
        for (const Form& form : forms) {
            SCOPED_TRACE(testing::Message() << row.what << ", " << form.name << " sform " << form.sformCode << " qform "
                                            << form.qformCode << (form.extended ? ", extended" : ""));
            NiftiFixture fixture;
            fixture.datatype = row.datatype;
            fixture.nx = 4, fixture.ny = 3, fixture.nz = 2, fixture.nt = row.nt;
            fixture.sclSlope = row.slope;
            fixture.sformCode = form.sformCode;
            fixture.sform = turnedAboutZ(-8.0f, 1, 1, 1, 5, -6, 7);
            fixture.qformCode = form.qformCode;
            fixture.qform = turnedAboutZ(12.0f, 1, 1, 1, -1, 2, -3);
            for (int v = 0; v < 24 * row.nt; v++) {
                fixture.values.push_back(row.datatype == DT_UINT8 ? v * 9 : v * 1999 - 23000);
            }
            // Not const: the extended form below writes a second file and makes that one the
            // input.
            std::string input = folder.path(form.name);
            writeNiftiFixture(input, fixture);
            if (form.extended) {
                nifti_image* image = nifti_image_read(input.c_str(), 1);
                ASSERT_NE(image, nullptr);
                ASSERT_EQ(nifti_add_extension(image, "acquired on a Tuesday", 21, NIFTI_ECODE_COMMENT), 0);
                // The image was loaded with its voxels, so it can be written whole under another
                // name. The prefix keeps the .nii.gz ending, so this file is compressed too.
                input = folder.path(std::string("extended_") + form.name);
                ASSERT_EQ(nifti_set_filenames(image, input.c_str(), 0, 1), 0);
                nifti_image_write(image);
                nifti_image_free(image);
            }
            const NiftiVolume volume = readNiftiVolume(input);
            EXPECT_EQ(volume.voxelsAsStored, row.asStored);
            // The voxels of such a row are not what the file holds, so there is no copy from
            // memory to compare.
            if (!volume.voxelsAsStored) {
                continue;
            }
            EXPECT_FALSE(volume.bytesBeforeVoxels.empty());
            const Matrix4 world = turnedAboutZ(15.0f, 1, 1, 1, 2, 3, 4);
            // The same copy by three routes: everything read from the file, the voxels taken from
            // memory, and the voxels and the kept leading bytes both from memory. The first is the
            // reference, and all are written uncompressed so that the files can be compared
            // directly.
            writeNiftiCopyWithNewWorld(input, folder.path("from_file.nii"), world, niftiWorldAlignedAnatomy, 0, 0);
            writeNiftiCopyWithNewWorld(input, folder.path("from_voxels.nii"), world, niftiWorldAlignedAnatomy, 0, 0,
                                       &volume.voxels);
            writeNiftiCopyWithNewWorld(input, folder.path("from_kept_header.nii"), world, niftiWorldAlignedAnatomy, 0,
                                       0, &volume.voxels, &volume.bytesBeforeVoxels);
            const auto fromFile = readFileBytes(folder.path("from_file.nii"));
            EXPECT_EQ(readFileBytes(folder.path("from_voxels.nii")), fromFile);
            EXPECT_EQ(readFileBytes(folder.path("from_kept_header.nii")), fromFile);
        }
    }
}

TEST(WriteNiftiVolume, AFolderThatCannotBeWrittenLeavesNothingAndSaysSo)
{
    ScratchFolder folder;
    // The folder "absent" is not created, so the output cannot be opened.
    const std::string name = folder.path("absent/out.nii");
    const dim grid{1, 1, 1, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    try {
        writeNiftiVolume(name, {1}, grid, identity4(), niftiWorldScanner, 1.0, 6, 0);
        FAIL() << "no Failure";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), ("\nError: could not write to " + name + ", aborting ...\n").c_str());
        EXPECT_EQ(failure.status(), exitFailure);
    }
    // The writer must neither create the missing folder nor leave a partial file in the one that
    // exists.
    EXPECT_TRUE(folder.fileNames().empty());
}

}  // namespace
