# Cross build for 32-bit Windows with MinGW-w64's posix-thread compilers,
# whose C++ runtime has std::thread:
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake
# ctest in such a build runs every test program under Wine, in a Wine prefix
# of the build's own (made at configure time, see cmake/ZavedoWine.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(zavedo_mingw_triple i686-w64-mingw32)

set(CMAKE_C_COMPILER ${zavedo_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${zavedo_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${zavedo_mingw_triple}-windres)
# Floating point in SSE2 registers, as on x86_64, not on the x87 stack,
# whose wider intermediates would round the matrix math and the numbers
# read differently.  Every processor that runs Windows 8 or later has SSE2.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_FIND_ROOT_PATH /usr/${zavedo_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler of the other width, for the test module that this build's
# loader must refuse.
set(ZAVEDO_OTHER_WIDTH_C_COMPILER x86_64-w64-mingw32-gcc-posix)

# Wine without its messages, without the offers to install Mono and Gecko,
# and in a prefix of this build.
find_program(ZAVEDO_WINE NAMES wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml= ${ZAVEDO_WINE})
