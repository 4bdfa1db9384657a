# Libraries from Debian that the subsystems link; each is listed in the README with its install line.
target_link_libraries(tessaloid_common INTERFACE m)
# NIfTI-1 reading and writing (libnifti2-dev; its niftiio library reads and writes .nii.gz through znz and
# zlib). Found by hand: the package's own CMake configuration names library paths that Debian does not ship.
find_path(NIFTI_INCLUDE_DIR nifti1_io.h PATH_SUFFIXES nifti REQUIRED)
find_library(NIFTI_IO_LIBRARY niftiio REQUIRED)
find_library(NIFTI_ZNZ_LIBRARY znz REQUIRED)
find_package(ZLIB REQUIRED)
target_include_directories(tessaloid_imageio SYSTEM PUBLIC ${NIFTI_INCLUDE_DIR})
target_link_libraries(tessaloid_imageio PUBLIC ${NIFTI_IO_LIBRARY} ${NIFTI_ZNZ_LIBRARY} ZLIB::ZLIB m)
# The landmark report and the markups file, and the per-volume command's reading of corrected markups
# (nlohmann-json3-dev, header only).
find_package(nlohmann_json 3 REQUIRED CONFIG)
target_link_libraries(tessaloid_outputs PUBLIC nlohmann_json::nlohmann_json)
target_link_libraries(tessaloid_cohort PUBLIC nlohmann_json::nlohmann_json)
# The QC picture's PNG encoding (libpng-dev).
find_package(PNG REQUIRED)
target_link_libraries(tessaloid_outputs PUBLIC PNG::PNG)
# SIMD kernels with runtime dispatch to the best instruction set of the machine (libhwy-dev). Every
# kernel gives the same bits as its scalar form, so no floating-point expression may be contracted
# into a fused multiply-add behind our back: the AVX2 code Highway compiles would otherwise round
# some sums once where the baseline code rounds them twice.
find_package(hwy REQUIRED CONFIG)
target_link_libraries(tessaloid_common PUBLIC hwy::hwy)
# The per-volume command's .nii.gz outputs, compressed in one pass (libdeflate-dev).
find_library(DEFLATE_LIBRARY deflate REQUIRED)
find_path(DEFLATE_INCLUDE_DIR libdeflate.h REQUIRED)
target_include_directories(tessaloid_imageio SYSTEM PUBLIC ${DEFLATE_INCLUDE_DIR})
target_link_libraries(tessaloid_imageio PUBLIC ${DEFLATE_LIBRARY})
# The SHA-256 of the model that --version names (libssl-dev: OpenSSL's libcrypto).
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(tessaloid_common PUBLIC OpenSSL::Crypto)
