# Where an installed VKXMX9 finds its program-folder files (SET.INI template, caption files, system templates,
# translations): a data folder beside the executables' folder. In a build tree these files lie beside the
# executable instead, and the program looks there first.
set(MX9_PROGRAM_DATA_DIR "${CMAKE_INSTALL_DATADIR}/vkxmx9" CACHE STRING
    "Folder (below the install prefix) of the program's own files")
file(RELATIVE_PATH MX9_PROGRAM_DATA_RELDIR "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${MX9_PROGRAM_DATA_DIR}")

# mx9_program_file(<source> <name inside the program folder>)
# Puts a file beside the built programs and installs it into the program data folder under the same name.
function(mx9_program_file source name)
    configure_file(${source} "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}" COPYONLY)
    get_filename_component(dir "${name}" DIRECTORY)
    get_filename_component(file "${name}" NAME)
    install(FILES ${source} DESTINATION "${MX9_PROGRAM_DATA_DIR}/${dir}" RENAME "${file}")
endfunction()

# pkg-config files name the prefix relative to their own folder, so an installed tree can be moved.
file(RELATIVE_PATH MX9_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")

# The C headers go into a folder of their own: "link.h" would otherwise replace the C library's header of that
# name. The pkg-config files add this folder to the include path.
set(MX9_INCLUDE_DIR "${CMAKE_INSTALL_INCLUDEDIR}/mx9")
