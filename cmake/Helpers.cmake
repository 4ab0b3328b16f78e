# Small helpers every folder uses.

# Warnings for the project's own code (not for dependencies).
add_library(sj_warnings INTERFACE)
target_compile_options(sj_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(SJ_WEB)
    # The page catches C++ exceptions (the system libraries ship with that build); every object must agree.
    add_compile_options(-fexceptions)
    add_link_options(-fexceptions)
endif()

# The test frameworks and the standard headers are precompiled once per test executable rather than
# parsed by every test unit (about 2 s each). Libraries gain nothing measurable from it, and the page's
# build, without it, still catches a missing include in them.
option(SJ_PCH "Precompile the common headers of each test executable" ON)
set(SJ_PCH_STD <algorithm> <cmath> <cstdint> <functional> <map> <memory> <optional> <set> <string>
    <string_view> <unordered_map> <utility> <variant> <vector> <fmt/format.h>)
function(sj_precompile name)
    if(SJ_WEB OR NOT SJ_PCH)
        return()
    endif()
    target_precompile_headers(${name} PRIVATE ${SJ_PCH_STD} ${ARGN})
    # Precompiled, g++ 12 no longer treats the standard headers as system headers when it reports, and
    # its -Warray-bounds misfires in std::string's inlined copies (a known false positive of g++ 12).
    target_compile_options(${name} PRIVATE -Wno-array-bounds)
endfunction()

# sj_needs(WHO TARGET ...): a folder that needs a library this tree does not make stops the configure
# step, rather than leaving itself and its tests out without a word. Checked once every folder is read,
# since a folder may name one read later.
function(sj_needs who)
    foreach(target IN LISTS ARGN)
        cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL sj_check_need \"${who}\" \"${target}\")")
    endforeach()
endfunction()
function(sj_check_need who target)
    if(TARGET ${target})
        return()
    endif()
    if(SJ_ONLY)
        set(hint "add the folder that makes it to SJ_ONLY (now \"${SJ_ONLY}\")")
    else()
        set(hint "the folder that makes it has no CMakeLists.txt or does not make it")
    endif()
    message(FATAL_ERROR "${who}: needs ${target}, which this tree does not build; ${hint}")
endfunction()

# sj_test_code(TARGET): code that only tests run (test units, test fixtures) is optimised lightly: the
# game's code it calls keeps its own optimisation, and these units compile a quarter faster.
function(sj_test_code name)
    if(NOT SJ_WEB)
        target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
    endif()
endfunction()

# sj_library(NAME SOURCES ... [DEPS ...]): one folder's library; its public header sits in the folder
# and is included as "<folder>/<header>.h" from the top of the tree.
function(sj_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${SJ_TOP}" "${CMAKE_BINARY_DIR}/generated")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE sj_warnings)
endfunction()

# sj_test(NAME SOURCES ... [DEPS ...] [PRECOMPILE header ...]): a GoogleTest executable, native only,
# each test known to ctest. PRECOMPILE adds heavy headers most of its units include (the JSON library).
function(sj_test name)
    if(SJ_WEB)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRECOMPILE" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main sj_warnings)
    target_compile_definitions(${name} PRIVATE SJ_TOP="${SJ_TOP}")
    sj_precompile(${name} <gmock/gmock.h> <gtest/gtest.h> ${ARG_PRECOMPILE})
    sj_test_code(${name})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# sj_bench(NAME SOURCES ... [DEPS ...]): a Google Benchmark executable under bench/, native only.
function(sj_bench name)
    if(SJ_WEB)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main sj_warnings)
    target_compile_definitions(${name} PRIVATE SJ_TOP="${SJ_TOP}")
endfunction()
