# Cross build for 32-bit Windows with MinGW-w64's posix-thread compilers,
# whose C++ runtime has std::thread:
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake
# ctest in such a build runs every test program under Wine, in a Wine prefix
# of the build's own (made at configure time, see cmake/ZavedoWine.cmake).
set(zavedo_mingw_arch i686)
set(zavedo_other_mingw_arch x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
# Floating point in SSE2 registers, as on x86_64, not on the x87 stack,
# whose wider intermediates would round the matrix math and the numbers
# read differently.  Every processor that runs Windows 8 or later has SSE2.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
