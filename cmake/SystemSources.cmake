# The one rule for a file that each system has in its own way: NAME_win.cpp is built for
# Windows, NAME_linux.cpp for Linux, and both define what one header declares. Files that
# only one system has are added by their folder under if(WIN32) or if(LINUX).
#
#   rs232_system_sources(TARGET NAME...)   adds, for each NAME, this system's file
function(rs232_system_sources target)
    if(WIN32)
        list(TRANSFORM ARGN APPEND _win.cpp OUTPUT_VARIABLE files)
    else()
        list(TRANSFORM ARGN APPEND _linux.cpp OUTPUT_VARIABLE files)
    endif()
    target_sources(${target} PRIVATE ${files})
endfunction()
