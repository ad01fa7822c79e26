# Fails unless BINARY defines the support library's module-level objects.
# Usage: cmake -DNM=<nm> -DBINARY=<executable> -P tables_in_binary.cmake
execute_process(COMMAND "${NM}" -C --defined-only "${BINARY}"
  OUTPUT_VARIABLE symbols
  RESULT_VARIABLE status
)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${BINARY}")
endif()
foreach(object zero_matrix string_pool declaration_table)
  if(NOT symbols MATCHES "\n[0-9a-f]+ [BbDd] ${object}\n")
    message(FATAL_ERROR "${BINARY} does not define ${object}")
  endif()
endforeach()
