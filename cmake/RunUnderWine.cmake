# Runs one QtTest program under wine. Wine's console output may not reach a pipe, so
# the program writes its report to a file, which is printed here; the exit code decides.
#   cmake -DWINE=<wine> -DPROGRAM=<test.exe> -DREPORT=<file> [-DARGS=<arguments>] -P RunUnderWine.cmake
file(REMOVE "${REPORT}")
separate_arguments(ARGS)
execute_process(COMMAND "${WINE}" "${PROGRAM}" ${ARGS} -o "${REPORT},txt" RESULT_VARIABLE result)
if(EXISTS "${REPORT}")
    file(READ "${REPORT}" report)
    message("${report}")
endif()
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ended with ${result}")
endif()
