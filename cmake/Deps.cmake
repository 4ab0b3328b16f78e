# Third-party libraries. Natively they come from Debian's packages; for the page they are taken from
# the same installed headers (copied into the build tree, so Emscripten never sees the rest of
# /usr/include), fmt's compiled part built once from them, and the flexbox engine is compiled from its
# pinned sources by both toolchains. fmt is never header-only: that would compile its implementation
# into every unit that formats.

set(SJ_YOGA_DIR "${SJ_TOP}/.deps/yoga-0.72.17" CACHE PATH "The ReactCommon/yoga folder of react-native 0.72.17")
if(NOT EXISTS "${SJ_YOGA_DIR}/yoga/Yoga.h")
    message(FATAL_ERROR "Deps: the flexbox engine's sources are missing at ${SJ_YOGA_DIR}; run scripts/setup.sh (./test and ./run do)")
endif()

file(GLOB_RECURSE SJ_YOGA_SOURCES CONFIGURE_DEPENDS "${SJ_YOGA_DIR}/yoga/*.cpp")
add_library(sj_yoga STATIC ${SJ_YOGA_SOURCES})
target_include_directories(sj_yoga SYSTEM PUBLIC "${SJ_YOGA_DIR}")
target_compile_options(sj_yoga PRIVATE -w)
add_library(sj::yoga ALIAS sj_yoga)

if(SJ_WEB)
    set(SJ_WEB_INCLUDE "${CMAKE_BINARY_DIR}/deps-include")
    foreach(dir fmt nlohmann)
        if(NOT EXISTS "/usr/include/${dir}")
            message(FATAL_ERROR "Deps: /usr/include/${dir} is missing; run scripts/setup.sh")
        endif()
        file(COPY "/usr/include/${dir}" DESTINATION "${SJ_WEB_INCLUDE}")
    endforeach()
    add_library(sj_fmt STATIC "${CMAKE_CURRENT_LIST_DIR}/fmt_impl.cpp")
    target_include_directories(sj_fmt SYSTEM PUBLIC "${SJ_WEB_INCLUDE}")
    target_compile_options(sj_fmt PRIVATE -w)
    add_library(sj_json INTERFACE)
    target_include_directories(sj_json SYSTEM INTERFACE "${SJ_WEB_INCLUDE}")
else()
    find_package(fmt REQUIRED)
    find_package(nlohmann_json REQUIRED)
    find_package(GTest REQUIRED)
    find_package(benchmark REQUIRED)
    include(GoogleTest)
    add_library(sj_fmt INTERFACE)
    target_link_libraries(sj_fmt INTERFACE fmt::fmt)
    add_library(sj_json INTERFACE)
    target_link_libraries(sj_json INTERFACE nlohmann_json::nlohmann_json)
endif()
add_library(sj::fmt ALIAS sj_fmt)
add_library(sj::json ALIAS sj_json)
