#pragma once

#include <memory>

#include <nifti1_io.h>

// A NIfTI library image owned by scope: freed with its data and extensions by the library.
struct NiftiImageRelease {
    void operator()(nifti_image* image) const { nifti_image_free(image); }
};
using NiftiImagePointer = std::unique_ptr<nifti_image, NiftiImageRelease>;
