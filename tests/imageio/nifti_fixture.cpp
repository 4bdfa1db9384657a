/*
 * Writes NIfTI-1 test files through the nifti1_io library and supplies a rotation matrix for their
 * frames. writeNiftiFixture allocates an image for the grid, converts the fixture's doubles to the
 * stored type, sets scaling and both transforms, then picks the file form from the name and
 * writes. Inconsistent fixtures end in a runtime_error.
 */
#include "nifti_fixture.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <nifti1_io.h>

namespace {

// Casting to an integer type drops fractions, and a value outside the range of Stored is undefined
// behaviour, so fixtures must keep to values the type can hold. The buffer must have room for all
// of them.
template <class Stored>
void storeValues(const std::vector<double>& values, void* data)
{
    auto* stored = static_cast<Stored*>(data);
    for (std::size_t v = 0; v < values.size(); ++v) {
        stored[v] = static_cast<Stored>(values[v]);
    }
}

// The source is row by row: row 1, column 3 is element 1 * 4 + 3 = 7.
mat44 asMat44(const Matrix4& matrix)
{
    mat44 m{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            m.m[row][column] = matrix[static_cast<std::size_t>(row * 4 + column)];
        }
    }
    return m;
}

}  // namespace

void writeNiftiFixture(const std::string& path, const NiftiFixture& fixture)
{
    // The first entry is the number of dimensions in use, so a single time point gives a plain 3D
    // image.
    const int dims[8] = {fixture.nt > 1 ? 4 : 3, fixture.nx, fixture.ny, fixture.nz, fixture.nt, 1, 1, 1};
    nifti_image* image = nifti_make_new_nim(dims, fixture.datatype, 1);
    // A complex voxel takes two floats: a 2 x 2 x 1 grid with 3 time points has nvox = 12 and
    // needs 24 values.
    const std::size_t valuesPerVoxel = fixture.datatype == DT_COMPLEX64 ? 2 : 1;
    if (image == nullptr || fixture.values.size() != valuesPerVoxel * image->nvox) {
        throw std::runtime_error("fixture values do not fill the grid");
    }
    switch (fixture.datatype) {
    case DT_UINT8:
        storeValues<std::uint8_t>(fixture.values, image->data);
        break;
    case DT_INT8:
        storeValues<std::int8_t>(fixture.values, image->data);
        break;
    case DT_INT16:
        storeValues<std::int16_t>(fixture.values, image->data);
        break;
    case DT_UINT16:
        storeValues<std::uint16_t>(fixture.values, image->data);
        break;
    case DT_INT32:
        storeValues<std::int32_t>(fixture.values, image->data);
        break;
    case DT_FLOAT32:
        storeValues<float>(fixture.values, image->data);
        break;
    case DT_FLOAT64:
        storeValues<double>(fixture.values, image->data);
        break;
    case DT_COMPLEX64:
        storeValues<float>(fixture.values, image->data);
        break;  // real, imaginary pairs
    default:
        throw std::runtime_error("no fixture writer for this data type");
    }
    // The library's structure holds each voxel size twice; both copies are set so that they agree.
    image->dx = image->pixdim[1] = fixture.dx;
    image->dy = image->pixdim[2] = fixture.dy;
    image->dz = image->pixdim[3] = fixture.dz;
    image->scl_slope = fixture.sclSlope;
    image->scl_inter = fixture.sclInter;
    image->sform_code = fixture.sformCode;
    image->sto_xyz = asMat44(fixture.sform);
    image->qform_code = fixture.qformCode;
    float dx = 0, dy = 0, dz = 0;
    // The matrix is split into quaternion, offset and handedness. The sizes it yields go to local
    // variables and are dropped, so the fixture's own dx, dy and dz stand.
    nifti_mat44_to_quatern(asMat44(fixture.qform), &image->quatern_b, &image->quatern_c, &image->quatern_d,
                           &image->qoffset_x, &image->qoffset_y, &image->qoffset_z, &dx, &dy, &dz, &image->qfac);
    // The length test comes first because size() - 4 would wrap around for a shorter path. A .hdr
    // name selects a header and image pair, any other a single file.
    const bool pair = path.size() > 4 && path.compare(path.size() - 4, 4, ".hdr") == 0;
    image->nifti_type = pair ? NIFTI_FTYPE_NIFTI1_2 : NIFTI_FTYPE_NIFTI1_1;
    // The 0 turns off the check for existing files, so a fixture may overwrite an earlier one.
    if (nifti_set_filenames(image, path.c_str(), 0, 1) != 0) {
        nifti_image_free(image);
        throw std::runtime_error("cannot name the fixture " + path);
    }
    nifti_image_write(image);
    nifti_image_free(image);
}

Matrix4 turnedAboutZ(float degrees, float dx, float dy, float dz, float tx, float ty, float tz)
{
    const float c = std::cos(degrees * 3.14159265358979f / 180.0f);
    const float s = std::sin(degrees * 3.14159265358979f / 180.0f);
    // Rotation times scaling, with the shift in the last column. At 90 degrees and dx = 2 the
    // first column is about (0, 2, 0): one voxel along x moves 2 along the world's y.
    return {c * dx, -s * dy, 0,  tx,  //
            s * dx, c * dy,  0,  ty,  //
            0,      0,       dz, tz,  //
            0,      0,       0,  1};
}
