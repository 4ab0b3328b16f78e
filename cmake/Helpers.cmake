# Small helpers every folder uses.

# Warnings for the project's own code (not for dependencies).
add_library(sj_warnings INTERFACE)
target_compile_options(sj_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(SJ_WEB)
    # The page catches C++ exceptions (the system libraries ship with that build); every object must agree.
    add_compile_options(-fexceptions)
    add_link_options(-fexceptions)
endif()

# sj_library(NAME SOURCES ... [DEPS ...]): one folder's library; its public header sits in the folder
# and is included as "<folder>/<header>.h" from the top of the tree.
function(sj_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${SJ_TOP}" "${CMAKE_BINARY_DIR}/generated")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE sj_warnings)
endfunction()

# sj_test(NAME SOURCES ... [DEPS ...]): a GoogleTest executable, native only, each test known to ctest.
function(sj_test name)
    if(SJ_WEB)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main sj_warnings)
    target_compile_definitions(${name} PRIVATE SJ_TOP="${SJ_TOP}")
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
