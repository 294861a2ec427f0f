# Runs PROBE with REQUESTS on standard input and compares its output with EXPECTED, byte for byte.
execute_process(
    COMMAND ${PROBE}
    INPUT_FILE ${REQUESTS}
    OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/runtime-probe-output.txt
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "runtime-probe exited with ${status}")
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} -E compare_files ${CMAKE_CURRENT_BINARY_DIR}/runtime-probe-output.txt
            ${EXPECTED}
    RESULT_VARIABLE different)
if(different)
    file(READ ${CMAKE_CURRENT_BINARY_DIR}/runtime-probe-output.txt actual)
    message(FATAL_ERROR "runtime-probe output differs from ${EXPECTED}:\n${actual}")
endif()
