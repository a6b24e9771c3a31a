# The program looks for ffmpeg and ffprobe only beside itself, in ffmpeg/bin/. On Linux
# the machine's own tools are placed there; a Windows build carries a bundled build.
if(NOT WIN32)
    find_program(QUORVANE_SYSTEM_FFMPEG ffmpeg REQUIRED)
    find_program(QUORVANE_SYSTEM_FFPROBE ffprobe REQUIRED)
endif()

# quorvane_place_tools(TARGET FFMPEG <program> [FFPROBE <program>]) copies the given
# programs into ffmpeg/bin/ beside TARGET after every build, under the tools' names.
function(quorvane_place_tools target)
    cmake_parse_arguments(ARG "" "FFMPEG;FFPROBE" "" ${ARGN})
    set(bin $<TARGET_FILE_DIR:${target}>/ffmpeg/bin)
    set(commands COMMAND ${CMAKE_COMMAND} -E make_directory ${bin}
                 COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ARG_FFMPEG} ${bin}/ffmpeg${CMAKE_EXECUTABLE_SUFFIX})
    if(ARG_FFPROBE)
        list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ARG_FFPROBE}
                                     ${bin}/ffprobe${CMAKE_EXECUTABLE_SUFFIX})
    endif()
    add_custom_command(TARGET ${target} POST_BUILD ${commands} VERBATIM)
    # A post-build step runs only when its target links again: a changed tool relinks it.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ARG_FFMPEG} ${ARG_FFPROBE})
endfunction()
