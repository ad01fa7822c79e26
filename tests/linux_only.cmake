# The tests that need what only Linux gives, each with its reason: the one
# list of what the builds for other systems (the Windows cross builds) leave
# out.  Names are test sources (their path under tests/), whole test
# programs or tests (their target or test name), and golden cases
# (cli/CASE, a directory of tests/fixtures/cli).
set(zavedo_linux_only
  parvex/listing_cache_test.cpp
    "directory listings are read on Linux only, and the cases fork children and limit open files"
  parvex/reader_reasons_linux_test.cpp
    "FIFOs and Unix sockets named like shaders, and an exported object whose size the ELF symbol table tells"
  tool/script_output_descriptor_test.cpp
    "the sizes of the writes are seen through sockets, the failed write through a pipe"
  tool/jobs_affinity_test.cpp
    "the CPU affinity is changed with sched_setaffinity"
  cli/read_ahead_test.cpp
    "zavedo is run on a pseudo-terminal, and shader modules are compared with fork"
  cli/io_fault_test.cpp
    "a shim preloaded into zavedo (LD_PRELOAD) makes its system calls fail"
  cli/descriptor_test.cpp
    "zavedo is run under a limit on open files (setrlimit)"
  cli/fault_linux_test.cpp
    "/proc, /dev/full, and an argument of 100000 characters, more than a Windows command line holds"
  alloc_fault_tests
    "a shim preloaded into each program (LD_PRELOAD) makes its allocations fail in turn"
  parvex.documents_give_the_reason_texts
    "the texts are asked of the shared library through Python's ctypes"
  package_consumers
    "the installed libparvex.so is checked with readelf and its consumers are run on the host"
  cli/listing_dangling_link
    "symbolic links, which Wine does not make"
  cli/listing_fifo_and_directory
    "FIFOs"
  cli/listing_unreadable_directory
    "a directory without read permission, entered by the user nobody"
  cli_tests:NameList.TwentyThousandNamesGiveWhatTheSameArgumentsGive
    "20000 arguments, more than a Windows command line holds"
  cli_tests:NameList.EightyThousandNamesEachGetTheirLineAndScript
    "80000 shaders, each looked up through Wine's server, take many minutes"
  cli_tests:NameList.AClosedStandardInputIsAListThatCannotBeRead
    "standard input is closed by a POSIX shell"
  cli/listing_large_directory
    "a listing of 20000 files, and listings are read on Linux only: making the files takes Wine a minute"
  cli/listing_odd_path_elements
    "a file whose name holds a '\\', which Windows takes for a directory separator"
)

# Whether `name` is left out of this build: true on systems other than Linux
# for a name of the list.
function(zavedo_left_out_here name result)
  set(${result} FALSE PARENT_SCOPE)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
  endif()
  list(FIND zavedo_linux_only ${name} at)
  if(at GREATER_EQUAL 0)
    set(${result} TRUE PARENT_SCOPE)
  endif()
endfunction()

# Drops the sources of `target` that this build leaves out; `directory` is
# the target's directory under tests/.
function(zavedo_drop_left_out_sources target directory)
  get_target_property(sources ${target} SOURCES)
  set(kept)
  foreach(source IN LISTS sources)
    zavedo_left_out_here(${directory}/${source} left_out)
    if(NOT left_out)
      list(APPEND kept ${source})
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES SOURCES "${kept}")
endfunction()

# The golden cases of tests/fixtures/cli and the cases of `program` that
# this build leaves out, as a GoogleTest filter that excludes them
# (':'-separated, without the '-').
function(zavedo_left_out_cases program result)
  set(filter)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    foreach(name IN LISTS zavedo_linux_only)
      if(name MATCHES "^cli/([a-z_0-9]+)$")
        list(APPEND filter "Cases/Golden.OutputMatches/${CMAKE_MATCH_1}")
      elseif(name MATCHES "^${program}:([A-Za-z0-9_.]+)$")
        list(APPEND filter "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endif()
  list(JOIN filter ":" filter)
  set(${result} "${filter}" PARENT_SCOPE)
endfunction()

# Names what this build leaves out, with the reasons.
function(zavedo_report_linux_only)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
  endif()
  set(text "Tests left out of this build, as they need what only Linux gives:")
  list(LENGTH zavedo_linux_only length)
  math(EXPR last "${length} - 1")
  foreach(at RANGE 0 ${last} 2)
    math(EXPR reason_at "${at} + 1")
    list(GET zavedo_linux_only ${at} name)
    list(GET zavedo_linux_only ${reason_at} reason)
    string(APPEND text "\n  ${name}: ${reason}")
  endforeach()
  message(STATUS "${text}")
endfunction()
