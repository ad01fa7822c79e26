# What both Windows toolchain files share; each sets zavedo_mingw_arch
# (x86_64 or i686) and zavedo_other_mingw_arch before it includes this.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${zavedo_mingw_arch})
set(zavedo_mingw_triple ${zavedo_mingw_arch}-w64-mingw32)

set(CMAKE_C_COMPILER ${zavedo_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${zavedo_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${zavedo_mingw_triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${zavedo_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler of the other width, for the test module that this build's
# loader must refuse.
set(ZAVEDO_OTHER_WIDTH_C_COMPILER ${zavedo_other_mingw_arch}-w64-mingw32-gcc-posix)

# Wine without its messages, without the offers to install Mono and Gecko,
# and in a prefix of this build.
find_program(ZAVEDO_WINE NAMES wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml= ${ZAVEDO_WINE})
