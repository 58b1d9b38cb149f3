# The project's version and the date of its release, written once. CMakeLists.txt includes this
# file for project() and the files it configures; ./dev runs it as a script for the Debian
# changelog and the Windows zip's README:
#
#   cmake -P cmake/Release.cmake                       prints the version
#   cmake -DIN=file -DOUT=file [-DCRLF=ON] -P cmake/Release.cmake
#                                                      fills @VERSION@ and @DATE@ (the release
#                                                      date as the Debian changelog writes it)
set(RS232_VERSION 1.0.0)
set(RS232_RELEASE_DATE "2026-12-22")

if(NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    return()
endif()
if(NOT DEFINED IN)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${RS232_VERSION})
    return()
endif()
set(VERSION ${RS232_VERSION})
execute_process(COMMAND date -u -R -d "${RS232_RELEASE_DATE} 00:00" OUTPUT_VARIABLE DATE
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(CRLF)
    configure_file(${IN} ${OUT} @ONLY NEWLINE_STYLE CRLF)
else()
    configure_file(${IN} ${OUT} @ONLY)
endif()
