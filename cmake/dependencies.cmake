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
# The landmark report and the markups file (nlohmann-json3-dev, header only).
find_package(nlohmann_json 3 REQUIRED CONFIG)
target_link_libraries(tessaloid_front PUBLIC nlohmann_json::nlohmann_json)
# The QC picture's PNG encoding (libpng-dev).
find_package(PNG REQUIRED)
target_link_libraries(tessaloid_front PUBLIC PNG::PNG)
