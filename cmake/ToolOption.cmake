# rs232_tool_option(OPTION VARIABLE PROGRAM PACKAGE DOC): an option for a part of the build that
# needs PROGRAM. It is on by default where PROGRAM is found, and asking for it where it is not
# stops configuring with the Debian package to install. PROGRAM's path lands in VARIABLE.
macro(rs232_tool_option option variable program package doc)
    find_program(${variable} ${program})
    if(${variable})
        set(rs232_tool_default ON)
    else()
        set(rs232_tool_default OFF)
    endif()
    option(${option} "${doc}" ${rs232_tool_default})
    if(${option} AND NOT ${variable})
        message(FATAL_ERROR "${option} needs ${program} (Debian package ${package})")
    endif()
endmacro()
