# mx9_add_gtests(PREFIX <name> SOURCES <files...> LIBS <libs...> [LABEL <label>])
# One test executable per source file, so tests build and run in parallel and files can be added without
# touching each other's lines.
function(mx9_add_gtests)
    cmake_parse_arguments(ARG "" "PREFIX;LABEL" "SOURCES;LIBS" ${ARGN})
    foreach(src ${ARG_SOURCES})
        get_filename_component(stem ${src} NAME_WE)
        set(exe ${ARG_PREFIX}_${stem})
        add_executable(${exe} ${src})
        target_link_libraries(${exe} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
        gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60
            PROPERTIES LABELS "${ARG_LABEL}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endforeach()
endfunction()

# mx9_add_qtests(PREFIX <name> SOURCES <files...> LIBS <libs...> [LABEL <label>])
# Qt Test executables (one per file), run on the offscreen platform.
function(mx9_add_qtests)
    cmake_parse_arguments(ARG "" "PREFIX;LABEL" "SOURCES;LIBS" ${ARGN})
    foreach(src ${ARG_SOURCES})
        get_filename_component(stem ${src} NAME_WE)
        set(exe ${ARG_PREFIX}_${stem})
        add_executable(${exe} ${src})
        set_target_properties(${exe} PROPERTIES AUTOMOC ON)
        target_link_libraries(${exe} PRIVATE ${ARG_LIBS} Qt6::Test)
        add_test(NAME ${exe} COMMAND ${exe})
        set_tests_properties(${exe} PROPERTIES LABELS "${ARG_LABEL}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endforeach()
endfunction()
