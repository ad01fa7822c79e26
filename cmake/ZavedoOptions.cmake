# Warnings and sanitizers for every target of the project, applied PRIVATE so that
# consumers of the libraries never inherit them.
function(zavedo_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ZAVEDO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(ZAVEDO_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
