# The fuzz targets and the libraries each needs; shared by the replay build
# (tests/CMakeLists.txt) and the fuzzing build (fuzz/CMakeLists.txt).
set(ZORVA_FUZZ_TARGETS arguments byte_members event_args text url scope fs_path)
