# rs232_windows_resources(TARGET DESCRIPTION [WINDOW] [ICON SVG]): what Windows reads from a
# program file rather than from the program: version information (Explorer's Properties,
# Details), a manifest (the Windows versions it was made for, asInvoker, and for a WINDOW
# per-monitor DPI awareness, as Qt 6 sets it itself) and, with ICON, its icon drawn from SVG at
# build time. The version is the project's; the copyright line is the licence's own.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE rs232_copyright REGEX "^Copyright" LIMIT_COUNT 1)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE rs232_licence LIMIT_COUNT 1)
set(RS232_LEGAL_COPYRIGHT "${rs232_copyright}. ${rs232_licence}.")
set(RS232_PRODUCT_NAME "RS232 tester")

# The icon's sizes, from the smallest that Windows shows (a title bar at 100 %) to the largest
# (Explorer's extra large icons).
set(RS232_ICON_SIZES 16 20 24 32 40 48 64 128 256)

function(rs232_windows_icon svg ico)
    find_program(RSVG_CONVERT rsvg-convert REQUIRED)
    find_program(ICOTOOL icotool REQUIRED)
    set(pngs)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/icon)
    foreach(size ${RS232_ICON_SIZES})
        set(png ${dir}/${size}.png)
        add_custom_command(OUTPUT ${png}
                           COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                           COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
                           DEPENDS ${svg} VERBATIM)
        # The 256 px image goes in as PNG, as Windows takes it since Vista, the others as
        # bitmaps, which every reader of icons takes.
        if(size EQUAL 256)
            list(APPEND pngs --raw=${png})
        else()
            list(APPEND pngs ${png})
        endif()
        list(APPEND files ${png})
    endforeach()
    add_custom_command(OUTPUT ${ico} COMMAND ${ICOTOOL} -c -o ${ico} ${pngs}
                       DEPENDS ${files} VERBATIM)
endfunction()

function(rs232_windows_resources target description)
    cmake_parse_arguments(PARSE_ARGV 2 arg "WINDOW" "ICON" "")
    set(RS232_TARGET ${target})
    set(RS232_FILE_DESCRIPTION "${description}")
    set(RS232_DPI_AWARENESS "")
    if(arg_WINDOW)
        set(RS232_DPI_AWARENESS [=[
  <application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings>
      <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>
      <dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>
    </windowsSettings>
  </application>]=])
    endif()
    set(RS232_ICON_LINE "")
    set(depends)
    if(arg_ICON)
        set(ico ${CMAKE_CURRENT_BINARY_DIR}/${target}.ico)
        rs232_windows_icon(${arg_ICON} ${ico})
        # IDI_ICON1 is the name Qt loads the windows' icon by; Explorer takes the first one.
        set(RS232_ICON_LINE "IDI_ICON1 ICON \"${ico}\"")
        list(APPEND depends ${ico})
    endif()
    string(REPLACE "." "," RS232_VERSION_COMMAS "${PROJECT_VERSION}.0")
    set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in ${manifest} @ONLY)
    set(RS232_MANIFEST ${manifest})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${rc} @ONLY)
    list(APPEND depends ${manifest})
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${depends}")
    target_sources(${target} PRIVATE ${rc})
endfunction()
