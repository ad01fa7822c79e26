# Cross build for 64-bit Windows with MinGW-w64's posix-thread compilers,
# whose C++ runtime has std::thread:
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
# ctest in such a build runs every test program under Wine, in a Wine prefix
# of the build's own (made at configure time, see cmake/ZavedoWine.cmake).
set(zavedo_mingw_arch x86_64)
set(zavedo_other_mingw_arch i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
