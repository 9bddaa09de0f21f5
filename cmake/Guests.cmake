# Programs for the emulated processors, built by their own assemblers and compilers.

set(HOXEL_GUESTS_DIR ${PROJECT_BINARY_DIR}/tests/guests/images)

# hoxel_guest(NAME TOOLS tool... SOURCES file... COMMAND ... [COMMAND ...])
#
# The commands run in a folder of their own, beside copies of the sources, and leave guest.bin there; tests get that
# from read_guest("NAME") in support/guests.h. Without one of the tools there is no image, and those tests skip.
# Every program that uses the test support waits for the guests; the target guest_NAME builds just this one.
function(hoxel_guest name)
    list(FIND ARGN COMMAND first_command)
    list(SUBLIST ARGN 0 ${first_command} options)
    list(SUBLIST ARGN ${first_command} -1 commands)
    cmake_parse_arguments(guest "" "" "TOOLS;SOURCES" ${options})

    # The tool that is missing is written beside where the image would be, for the tests to say why they skip.
    file(MAKE_DIRECTORY ${HOXEL_GUESTS_DIR})
    foreach(tool IN LISTS guest_TOOLS)
        find_program(HOXEL_TOOL_${tool} ${tool})
        if(NOT HOXEL_TOOL_${tool})
            message(STATUS "Without ${tool}, the guest program ${name} is left out")
            file(WRITE ${HOXEL_GUESTS_DIR}/${name}.missing ${tool})
            return()
        endif()
    endforeach()
    file(REMOVE ${HOXEL_GUESTS_DIR}/${name}.missing)

    # What the assemblers and linkers print goes to build.log in the guest's folder, unless they fail.
    set(quiet_commands)
    foreach(word IN LISTS commands)
        list(APPEND quiet_commands ${word})
        if(word STREQUAL "COMMAND")
            list(APPEND quiet_commands sh ${PROJECT_SOURCE_DIR}/cmake/quietly)
        endif()
    endforeach()

    set(folder ${CMAKE_CURRENT_BINARY_DIR}/${name})
    file(MAKE_DIRECTORY ${folder} ${HOXEL_GUESTS_DIR})
    list(TRANSFORM guest_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
    add_custom_command(OUTPUT ${HOXEL_GUESTS_DIR}/${name}.bin DEPENDS ${guest_SOURCES} WORKING_DIRECTORY ${folder}
                       COMMAND ${CMAKE_COMMAND} -E copy ${guest_SOURCES} .
                       COMMAND ${CMAKE_COMMAND} -E rm -f build.log
                       ${quiet_commands}
                       COMMAND ${CMAKE_COMMAND} -E copy guest.bin ${HOXEL_GUESTS_DIR}/${name}.bin
                       COMMENT "Building the guest program ${name}" VERBATIM)
    add_custom_target(guest_${name} DEPENDS ${HOXEL_GUESTS_DIR}/${name}.bin)
    add_dependencies(hoxel_support guest_${name})
endfunction()
