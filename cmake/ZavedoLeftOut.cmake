# Parts of the build left out because a package is missing.  Each part is
# noted with the Debian packages that turn it on.  At the end of configure
# zavedo_report_left_out() names them all in one message and, when the tests
# are built, adds a test that fails naming the packages: a test run never
# passes by running nothing.

# Notes that `part` is left out; the other arguments are the packages it needs.
function(zavedo_left_out part)
  list(JOIN ARGN " " needs)
  set_property(GLOBAL APPEND_STRING PROPERTY ZAVEDO_LEFT_OUT_TEXT "\n  ${part}: ${needs}")
  set_property(GLOBAL APPEND PROPERTY ZAVEDO_LEFT_OUT_PACKAGES ${ARGN})
endfunction()

function(zavedo_report_left_out)
  get_property(parts GLOBAL PROPERTY ZAVEDO_LEFT_OUT_TEXT)
  if(NOT parts)
    return()
  endif()
  get_property(packages GLOBAL PROPERTY ZAVEDO_LEFT_OUT_PACKAGES)
  list(REMOVE_DUPLICATES packages)
  list(JOIN packages " " packages)
  string(CONCAT text "Left out, for want of the Debian packages named:${parts}\n"
                     "scripts/install-deps installs them (apt-get install ${packages}).")
  message(NOTICE "${text}")
  if(PROJECT_IS_TOP_LEVEL AND BUILD_TESTING)
    add_test(NAME test_packages_missing COMMAND sh -c "printf '%s\\n' \"$1\"; exit 1" sh "${text}")
  endif()
endfunction()
