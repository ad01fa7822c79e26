# The Wine prefix of a Windows cross build whose tests run under Wine (the
# emulator of cmake/toolchains/mingw-w64-*.cmake names it): made once, at
# configure time, so that tests that start at the same time never race to
# make it.
find_program(ZAVEDO_WINESERVER NAMES wineserver REQUIRED)
set(ZAVEDO_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
if(NOT EXISTS ${ZAVEDO_WINE_PREFIX}/system.reg)
  message(STATUS "Making the Wine prefix of the tests in ${ZAVEDO_WINE_PREFIX}")
  execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot --init
    RESULT_VARIABLE wineboot_failed OUTPUT_QUIET ERROR_VARIABLE wineboot_errors)
  # The temporary directory of the tests on Wine's drive Z:, the host's
  # root, like the build: a test in it reaches the build's files by their
  # host paths (/work/build/...), which Windows takes on the current drive.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/wine-temp)
  foreach(variable TEMP TMP)
    execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} reg add "HKCU\\Environment" /v ${variable}
      /d "Z:${CMAKE_BINARY_DIR}/wine-temp" /f OUTPUT_QUIET ERROR_QUIET)
  endforeach()
  # Until the server ends, the prefix's registry may not be written out.
  execute_process(COMMAND env WINEPREFIX=${ZAVEDO_WINE_PREFIX} ${ZAVEDO_WINESERVER} -w)
  if(wineboot_failed OR NOT EXISTS ${ZAVEDO_WINE_PREFIX}/system.reg)
    message(FATAL_ERROR "Wine could not make its prefix ${ZAVEDO_WINE_PREFIX}:\n${wineboot_errors}")
  endif()
endif()
