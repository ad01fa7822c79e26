# Warnings and sanitizers for every target of the project, applied PRIVATE so that
# consumers of the libraries never inherit them.
if(ZAVEDO_SANITIZE AND ZAVEDO_TSAN)
  message(FATAL_ERROR "ZAVEDO_SANITIZE and ZAVEDO_TSAN cannot be combined: build them in two build directories")
endif()
function(zavedo_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ZAVEDO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # g++ 12 reports a false overlap inside std::string's operator+ once it
  # inlines it at -O3 (fixed in g++ 13), so that build does not take its
  # restrict warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
  endif()
  # The programs and libraries of a Windows build carry their C++ runtime,
  # libgcc and the thread library, so that they need no DLL beside them but
  # the system's.
  # Their formatted output is MinGW-w64's own, which formats numbers as the
  # C standard says (and as glibc does), not that of msvcrt.dll.
  if(WIN32)
    target_link_options(${target} PRIVATE -static)
    target_compile_definitions(${target} PRIVATE __USE_MINGW_ANSI_STDIO=1)
  endif()
  if(ZAVEDO_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
  if(ZAVEDO_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
