# Runs one QtTest program under wine. Wine's console output may not reach a pipe, so
# the program writes its report to a file, which is printed here; the exit code decides.
#   cmake -DWINE=<wine> -DPROGRAM=<test.exe> -DREPORT=<file> [-DARGS=<arguments>] -P RunUnderWine.cmake
file(REMOVE "${REPORT}")
separate_arguments(ARGS)
# Output goes to a file, not a pipe: a pipe stays open for as long as any process that
# inherited it lives, wine's own server among them.
execute_process(COMMAND "${WINE}" "${PROGRAM}" ${ARGS} -o "${REPORT},txt" RESULT_VARIABLE result
                OUTPUT_FILE "${REPORT}.console" ERROR_FILE "${REPORT}.console")
if(EXISTS "${REPORT}")
    file(READ "${REPORT}" report)
    message("${report}")
endif()
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ended with ${result}")
endif()
