# Run as a script: writes the manual page OUTPUT from TEMPLATE and from what PROGRAM says of its own options.
execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy ${PROGRAM} -manhelp
                OUTPUT_VARIABLE OPTIONS ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "\n\n+" "\n" OPTIONS "${OPTIONS}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
