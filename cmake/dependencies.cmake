# Libraries from Debian that the subsystems link; each is listed in the README with its install line.
target_link_libraries(tessaloid_common INTERFACE m)
