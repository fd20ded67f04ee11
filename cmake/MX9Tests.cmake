# mx9_add_gtests(PREFIX <name> SOURCES <files...> LIBS <libs...> [LABEL <label>] [TIMEOUT <seconds>])
# One test executable per source file, so tests build and run in parallel and files can be added without
# touching each other's lines.
function(mx9_add_gtests)
    cmake_parse_arguments(ARG "" "PREFIX;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    set(extra)
    if(ARG_TIMEOUT)
        set(extra TIMEOUT ${ARG_TIMEOUT})
    endif()
    foreach(src ${ARG_SOURCES})
        get_filename_component(stem ${src} NAME_WE)
        set(exe ${ARG_PREFIX}_${stem})
        add_executable(${exe} ${src})
        target_link_libraries(${exe} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
        gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60
            PROPERTIES LABELS "${ARG_LABEL}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${extra})
    endforeach()
endfunction()

# mx9_use_killpoints(<target>)
# The test preloads the kill points (tests/killpoint) into its child processes: MX9_KILLPOINT_PRELOAD is the
# value for LD_PRELOAD. In a sanitized build the children are sanitized too, and the sanitizer's runtime must
# come first among the loaded libraries, so it is preloaded ahead of the kill points.
function(mx9_use_killpoints target)
    set(preload "$<TARGET_FILE:mx9_killpoint>")
    if(MX9_SANITIZE_ADDRESS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                        OUTPUT_VARIABLE runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
        set(preload "${runtime}:${preload}")
    endif()
    target_compile_definitions(${target} PRIVATE MX9_KILLPOINT_PRELOAD="${preload}")
    add_dependencies(${target} mx9_killpoint)
endfunction()

# mx9_add_qtests(PREFIX <name> SOURCES <files...> LIBS <libs...> [LABEL <label>])
# Qt Test executables (one per file), run on the offscreen platform. One skipped as a whole (a QSKIP in its
# initTestCase, for example without the server it needs) shows as skipped in CTest, not as passed.
function(mx9_add_qtests)
    cmake_parse_arguments(ARG "" "PREFIX;LABEL" "SOURCES;LIBS" ${ARGN})
    foreach(src ${ARG_SOURCES})
        get_filename_component(stem ${src} NAME_WE)
        set(exe ${ARG_PREFIX}_${stem})
        add_executable(${exe} ${src})
        set_target_properties(${exe} PROPERTIES AUTOMOC ON)
        target_link_libraries(${exe} PRIVATE ${ARG_LIBS} Qt6::Test)
        add_test(NAME ${exe} COMMAND ${exe})
        set_tests_properties(${exe} PROPERTIES LABELS "${ARG_LABEL}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                             SKIP_REGULAR_EXPRESSION "SKIP   : [A-Za-z0-9_:]+::initTestCase\\(\\)")
    endforeach()
endfunction()

# mx9_add_fuzzer(NAME <name> SOURCES <files...> LIBS <libs...>)
# A fuzz target fuzz_<name> whose entry point LLVMFuzzerTestOneInput is in SOURCES; its seeds are in
# tests/fuzz-seeds/<name>/. In the fuzzing configuration (scripts/fuzz, clang) it is a libFuzzer program and is
# listed in fuzz-targets.txt of the build folder. In a test build the same entry point is linked to a small
# driver that feeds it every seed file, registered as the test fuzz_<name>_seeds, so an input that once made a
# target fail stays in the suite once it is added to the seeds.
set(MX9_FUZZ_SEEDS_DIR ${CMAKE_CURRENT_LIST_DIR}/../tests/fuzz-seeds)
set(MX9_FUZZ_DRIVER ${CMAKE_CURRENT_LIST_DIR}/fuzz_seed_driver.cpp)
if(MX9_FUZZ)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "")
endif()
function(mx9_add_fuzzer)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
    set(target fuzz_${ARG_NAME})
    if(MX9_FUZZ)
        add_executable(${target} ${ARG_SOURCES})
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
        target_link_options(${target} PRIVATE -fsanitize=fuzzer)
        file(APPEND ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${target}\n")
    elseif(MX9_BUILD_TESTS)
        add_executable(${target} ${ARG_SOURCES} ${MX9_FUZZ_DRIVER})
        add_test(NAME ${target}_seeds COMMAND ${target} ${MX9_FUZZ_SEEDS_DIR}/${ARG_NAME})
        set_tests_properties(${target}_seeds PROPERTIES LABELS fuzz ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    else()
        return()
    endif()
    set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    # fuzz_input_file.h, for targets whose parser reads a file.
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
endfunction()

# mx9_add_translation_check(NAME <module> [DEVICE_LAYER] TS <translation files...>)
# Test <module>_translations: every text the module in the calling folder shows has an English translation
# in the given files (vkxmx9/legacy_settings/tests/check_translations.py). Only with Qt's lupdate and the tests.
# DEVICE_LAYER: the texts the module throws must be known device texts (vkxmx9/database/DeviceTexts.cpp).
function(mx9_add_translation_check)
    cmake_parse_arguments(ARG "DEVICE_LAYER" "NAME" "TS" ${ARGN})
    if(NOT MX9_BUILD_TESTS OR NOT Qt6LinguistTools_FOUND)
        return()
    endif()
    # A device layer's thrown fault texts reach the user: each must be a known device text.
    set(device_texts)
    if(ARG_DEVICE_LAYER)
        set(device_texts --device-texts ${PROJECT_SOURCE_DIR}/vkxmx9/database/DeviceTexts.cpp)
    endif()
    add_test(NAME ${ARG_NAME}_translations
             COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/vkxmx9/legacy_settings/tests/check_translations.py
                     ${device_texts} $<TARGET_FILE:Qt6::lupdate> ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_TS})
    set_tests_properties(${ARG_NAME}_translations PROPERTIES LABELS vkxmx9)
endfunction()

# mx9_add_fuzzers(DIR <folder> LIBS <libs...>)
# One fuzz target per <folder>/fuzz_<name>.cpp, linked to LIBS (see mx9_add_fuzzer).
function(mx9_add_fuzzers)
    cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/fuzz_*.cpp)
    foreach(src ${sources})
        get_filename_component(stem ${src} NAME_WE)
        string(REGEX REPLACE "^fuzz_" "" name ${stem})
        mx9_add_fuzzer(NAME ${name} SOURCES ${src} LIBS ${ARG_LIBS})
    endforeach()
endfunction()

# mx9_add_include_check(NAME <test> MODULES <Qt targets...> [UPPER_FOLDERS <folders...>])
# A test that fails when a file of the current folder includes a header of one of the Qt modules named (for
# example Qt6::Widgets) or of one of the folders that build on it. The core and GUI modules' folders are
# passed as well: a header that they hold too (a QtGui class that QtWidgets forwards) does not count.
function(mx9_add_include_check)
    cmake_parse_arguments(ARG "" "NAME" "MODULES;UPPER_FOLDERS" ${ARGN})
    if(NOT MX9_BUILD_TESTS)
        return()
    endif()
    set(dirs)
    set(names)
    foreach(module ${ARG_MODULES} Qt6::Gui)
        get_target_property(module_dirs ${module} INTERFACE_INCLUDE_DIRECTORIES)
        list(APPEND dirs ${module_dirs})
        if(NOT module STREQUAL "Qt6::Gui")
            string(REPLACE "Qt6::" "Qt" name ${module})
            list(APPEND names ${name})
        endif()
    endforeach()
    # The OpenGL widgets come with the widget module.
    if("QtWidgets" IN_LIST names)
        list(APPEND names QtOpenGLWidgets)
    endif()
    add_test(NAME ${ARG_NAME}
             COMMAND ${CMAKE_COMMAND} -DFOLDER=${CMAKE_CURRENT_SOURCE_DIR} "-DMODULE_DIRS=${dirs}"
                     "-DMODULES=${names}" "-DUPPER_FOLDERS=${ARG_UPPER_FOLDERS}"
                     -P ${PROJECT_SOURCE_DIR}/cmake/CheckNoWidgetIncludes.cmake)
    set_tests_properties(${ARG_NAME} PROPERTIES LABELS vkxmx9)
endfunction()
