#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/failure.h"
#include "front/nifti_output_options.h"

namespace {

TEST(ReadNiftiOutputOption, TakesEachOptionIntoItsSetting)
{
    NiftiOutputSettings settings;
    EXPECT_EQ(settings.origin, AcpcOrigin::anteriorCommissure);
    EXPECT_EQ(settings.gridSize, 256);
    EXPECT_EQ(settings.gridVoxel, 1.0f);
    EXPECT_EQ(settings.interpolation, interpolationTrilinear);

    EXPECT_TRUE(readNiftiOutputOption(optionWorldMatrix, "w.txt", settings));
    EXPECT_TRUE(readNiftiOutputOption(optionItkTransform, "i.txt", settings));
    EXPECT_TRUE(readNiftiOutputOption(optionFlirtMatrix, "f.mat", settings));
    EXPECT_TRUE(readNiftiOutputOption(optionTargetAcpcHeader, "t.nii", settings));
    EXPECT_TRUE(readNiftiOutputOption(optionSubjectAcpcHeader, "s.nii.gz", settings));
    EXPECT_TRUE(readNiftiOutputOption(optionTargetAcpcResampled, "tr.nii.gz", settings));
    EXPECT_TRUE(readNiftiOutputOption(optionSubjectAcpcResampled, "sr.nii", settings));
    EXPECT_TRUE(readNiftiOutputOption(optionSubjectInTarget, "st.nii.gz", settings));
    EXPECT_TRUE(readNiftiOutputOption(optionAcpcOrigin, "mid", settings));
    EXPECT_TRUE(readNiftiOutputOption(optionAcpcGrid, "192x1.25", settings));
    EXPECT_TRUE(readNiftiOutputOption(optionInterpolation, "nearest", settings));
    EXPECT_FALSE(readNiftiOutputOption('o', "other", settings));

    EXPECT_EQ(settings.worldMatrix, "w.txt");
    EXPECT_EQ(settings.itkTransform, "i.txt");
    EXPECT_EQ(settings.flirtMatrix, "f.mat");
    EXPECT_EQ(settings.targetAcpcHeader, "t.nii");
    EXPECT_EQ(settings.subjectAcpcHeader, "s.nii.gz");
    EXPECT_EQ(settings.targetAcpcResampled, "tr.nii.gz");
    EXPECT_EQ(settings.subjectAcpcResampled, "sr.nii");
    EXPECT_EQ(settings.subjectInTarget, "st.nii.gz");
    EXPECT_EQ(settings.origin, AcpcOrigin::midpoint);
    EXPECT_EQ(settings.gridSize, 192);
    EXPECT_EQ(settings.gridVoxel, 1.25f);
    EXPECT_EQ(settings.interpolation, interpolationNearest);
}

struct RefusalCase {
    int code;
    const char* argument;
    const char* message;
};

TEST(ReadNiftiOutputOption, RefusesValuesItCannotTakeWithExitTwo)
{
    const std::vector<RefusalCase> cases = {
        {optionAcpcOrigin, "pc", "\nOption -acpcorigin cannot take 'pc': give ac or mid.\n\n"},
        {optionInterpolation, "cubic", "\nOption -interp cannot take 'cubic': give linear or nearest.\n\n"},
        {optionAcpcGrid, "256",
         "\nOption -acpcgrid cannot take '256': give voxels per side and voxel size in mm as "
         "NxMM, for example 256x1.\n\n"},
        {optionAcpcGrid, "0x1",
         "\nOption -acpcgrid cannot take '0x1': give voxels per side and voxel size in mm as "
         "NxMM, for example 256x1.\n\n"},
        {optionAcpcGrid, "256x0",
         "\nOption -acpcgrid cannot take '256x0': give voxels per side and voxel size in mm "
         "as NxMM, for example 256x1.\n\n"},
        {optionAcpcGrid, "256x1mm",
         "\nOption -acpcgrid cannot take '256x1mm': give voxels per side and voxel size in "
         "mm as NxMM, for example 256x1.\n\n"},
        {optionSubjectAcpcHeader, "s.hdr",
         "\nOption -subacpc cannot take 's.hdr': give an image name ending in .nii or .nii.gz.\n\n"},
        {optionSubjectInTarget, "st.nii.bz2",
         "\nOption -osubtrg cannot take 'st.nii.bz2': give an image name ending in .nii or .nii.gz.\n\n"},
    };
    for (const RefusalCase& row : cases) {
        SCOPED_TRACE(row.argument);
        NiftiOutputSettings settings;
        try {
            readNiftiOutputOption(row.code, row.argument, settings);
            ADD_FAILURE() << "no Failure";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), row.message);
            EXPECT_EQ(failure.status(), exitUsage);
        }
    }
}

}  // namespace
