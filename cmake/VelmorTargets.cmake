# Shared compile settings and the helpers every subsystem uses to declare its targets.

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()
# Assertions stay on in optimised builds.
string(REPLACE "-DNDEBUG" "" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
string(REPLACE "-DNDEBUG" "" CMAKE_C_FLAGS_RELWITHDEBINFO "${CMAKE_C_FLAGS_RELWITHDEBINFO}")

add_library(velmor_options INTERFACE)
# Float results are fixed by the formats we read and write: no contraction, no fast-math.
target_compile_options(velmor_options INTERFACE -Wall -Wextra -ffp-contract=off
    -ffunction-sections -fdata-sections)
target_include_directories(velmor_options INTERFACE ${PROJECT_SOURCE_DIR}/src)

if(VELMOR_SANITIZE)
    target_compile_options(velmor_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    target_link_options(velmor_options INTERFACE -fsanitize=address,undefined)
endif()
if(VELMOR_TSAN)
    target_compile_options(velmor_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(velmor_options INTERFACE -fsanitize=thread)
endif()
if(VELMOR_FUZZ)
    target_compile_options(velmor_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
    target_link_options(velmor_options INTERFACE -fsanitize=address,undefined)
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# velmor_library(<name> SOURCES ... [DEPENDS ...] [PRIVATE_DEPENDS ...])
function(velmor_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC velmor_options ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
endfunction()

# velmor_executable(<name> SOURCES ... [DEPENDS ...]): unused sections and libraries are dropped,
# so a program carries only the parts of each subsystem it calls.
function(velmor_executable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE velmor_options ${ARG_DEPENDS})
    target_link_options(${name} PRIVATE -Wl,--gc-sections -Wl,--as-needed)
endfunction()

if(VELMOR_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()

# velmor_test_folders(<test program>): the program runs with a home, XDG folders and temporary
# folder of its own (tests/support/folders/OwnFolders.cpp), never the user's.
function(velmor_test_folders target)
    set(source ${PROJECT_SOURCE_DIR}/tests/support/folders/OwnFolders.cpp)
    target_sources(${target} PRIVATE ${source})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES
        COMPILE_DEFINITIONS VELMOR_TEST_SHADER_CACHE="${PROJECT_BINARY_DIR}/test-shader-cache")
endfunction()

# velmor_test(<name> SOURCES ... [DEPENDS ...] [LABELS ...] [PROPERTIES ...])
# LABELS: "display", "network" or "audio" for tests that need those, so they can be run or
# skipped as a group with ctest -L / -LE. PROPERTIES: further test properties (RUN_SERIAL TRUE).
function(velmor_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LABELS;PROPERTIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE velmor_options ${ARG_DEPENDS} GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE VELMOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        VELMOR_BINARY_DIR="${PROJECT_BINARY_DIR}")
    velmor_test_folders(${name})
    # One label per test: the group it needs ("network", "display", "audio"), or "unit".
    # (gtest_discover_tests flattens list-valued properties, so a test carries only one.)
    set(label unit)
    if(ARG_LABELS)
        list(GET ARG_LABELS 0 label)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS ${label} TIMEOUT 120 ${ARG_PROPERTIES})
endfunction()

# velmor_benchmark(<name> SOURCES ... [DEPENDS ...])
function(velmor_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    find_package(benchmark REQUIRED)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE velmor_options ${ARG_DEPENDS} benchmark::benchmark_main)
    # The benchmarks' own shared headers (BenchSmoke.h).
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
endfunction()

# velmor_fuzzer(<name> SOURCES ... [DEPENDS ...] [CORPUS <seed folder> ...] [DICT <file>] [LABELS ...]):
# libFuzzer targets, built with VELMOR_FUZZ=ON. Each is also a test that fuzzes for a few seconds
# from its seeds (the seed folders are only read), with the dictionary's words when one is given;
# a crash, a sanitizer report or a hang fails it.
function(velmor_fuzzer name)
    cmake_parse_arguments(ARG "" "DICT" "SOURCES;DEPENDS;LABELS;CORPUS" ${ARGN})
    if(NOT VELMOR_FUZZ)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE velmor_options ${ARG_DEPENDS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # Helpers the targets share live with the test support (support/fuzz/).
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)

    # New inputs and crash files go to a fresh folder of the build, never into the seeds.
    # Its home, XDG folders and temporary folder lie in the work folder too.
    set(run [=[work=$1 && shift && rm -rf "$work" && mkdir -p "$work/corpus" "$work/home" "$work/tmp" &&
        export HOME="$work/home" TMPDIR="$work/tmp" XDG_CONFIG_HOME="$work/home/.config" &&
        export XDG_DATA_HOME="$work/home/.local/share" XDG_STATE_HOME="$work/home/.local/state" &&
        export XDG_CACHE_HOME="$work/home/.cache" &&
        exec "$0" -max_total_time=10 -timeout=10 -artifact_prefix="$work/" "$work/corpus" "$@"]=])
    set(dict)
    if(ARG_DICT)
        set(dict -dict=${ARG_DICT})
    endif()
    add_test(NAME ${name}_smoke COMMAND sh -c "${run}" $<TARGET_FILE:${name}>
        ${CMAKE_CURRENT_BINARY_DIR}/${name}.smoke ${dict} ${ARG_CORPUS})
    set(label unit)
    if(ARG_LABELS)
        list(GET ARG_LABELS 0 label)
    endif()
    set_tests_properties(${name}_smoke PROPERTIES LABELS ${label} TIMEOUT 120
        ENVIRONMENT "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
endfunction()

# Adds every listed subdirectory that has a CMakeLists.txt, so each subsystem owns its own file.
function(velmor_add_subsystems)
    foreach(dir ${ARGN})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()

# velmor_drop_own_lists(<list variable> <folder>): drops the files that lie in subfolders of
# <folder> with a CMakeLists.txt of their own.
function(velmor_drop_own_lists var folder)
    set(files ${${var}})
    file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${folder}/*/CMakeLists.txt)
    foreach(list_file ${own_lists})
        get_filename_component(own_dir ${list_file} DIRECTORY)
        list(FILTER files EXCLUDE REGEX "^${own_dir}/")
    endforeach()
    set(${var} ${files} PARENT_SCOPE)
endfunction()

# Includes every *.cmake fragment beside the calling CMakeLists.txt or in its purpose folders
# (folders with a CMakeLists.txt of their own include their own): extra targets (tools, peers,
# fuzzers) of a subsystem live in fragments beside their code.
macro(velmor_include_fragments)
    file(GLOB_RECURSE _velmor_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
    velmor_drop_own_lists(_velmor_fragments ${CMAKE_CURRENT_SOURCE_DIR})
    foreach(_fragment ${_velmor_fragments})
        include(${_fragment})
    endforeach()
endmacro()

# velmor_subsystem(<name> [DEPENDS ...] [PRIVATE_DEPENDS ...]): the subsystem's library from the
# sources of its folder (subfolders included, except programs/ which holds program mains and
# subfolders with a CMakeLists.txt of their own, which are libraries of their own).
function(velmor_subsystem name)
    cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/programs/")
    velmor_drop_own_lists(sources ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT sources)
        message(STATUS "${name}: no sources yet")
        return()
    endif()
    velmor_library(${name} SOURCES ${sources} DEPENDS ${ARG_DEPENDS} PRIVATE_DEPENDS ${ARG_PRIVATE_DEPENDS})
endfunction()

# velmor_subsystem_tests(<subsystem> DEPENDS ... [EXCLUDE <folder> ...]): <subsystem>_tests from the
# *Test.cpp of the folder and its purpose folders, and one labelled executable for the tests in
# folders named network/, display/ or audio/. EXCLUDE names folders (relative to this one) whose
# tests the subsystem's own lists build.
function(velmor_subsystem_tests sub)
    cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
    velmor_drop_own_lists(tests ${CMAKE_CURRENT_SOURCE_DIR})
    foreach(excluded ${ARG_EXCLUDE})
        list(FILTER tests EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${excluded}/")
    endforeach()
    set(unit ${tests})
    foreach(label network display audio)
        set(labelled ${tests})
        list(FILTER labelled INCLUDE REGEX "/${label}/[^/]*$")
        list(FILTER unit EXCLUDE REGEX "/${label}/[^/]*$")
        if(labelled)
            velmor_test(${sub}_${label}_tests SOURCES ${labelled} DEPENDS ${ARG_DEPENDS} LABELS ${label})
        endif()
    endforeach()
    if(unit)
        velmor_test(${sub}_tests SOURCES ${unit} DEPENDS ${ARG_DEPENDS})
    endif()
endfunction()
