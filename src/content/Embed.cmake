# Documents compiled into the program as text, registered under "<PREFIX><path from the source top>".
#
#     include("${SJ_TOP}/src/content/Embed.cmake")
#     sj_embed_documents(TARGET sj_content FUNCTION registerContentDocuments PREFIX "kdl:" FILES ${docs})
#
# adds to TARGET a source defining `void content::embedded::<FUNCTION>(content::Registry&)`, which
# registers every file's text (call it before anything reads them). The source is written at build time
# by this same file run as a script, so both toolchains get it and an edited document is picked up.

set(SJ_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")
# Closes the raw string literal that holds a document; a document may not contain it.
set(SJ_EMBED_DELIMITER "sj_kdl_doc")

function(sj_embed_documents)
    cmake_parse_arguments(ARG "" "TARGET;FUNCTION;PREFIX" "FILES" ${ARGN})
    if(NOT ARG_TARGET OR NOT ARG_FUNCTION)
        message(FATAL_ERROR "sj_embed_documents: TARGET and FUNCTION are required; give the library and the name of the registering function")
    endif()
    set(dir "${CMAKE_BINARY_DIR}/generated/embed")
    set(manifest "${dir}/${ARG_FUNCTION}.manifest")
    set(out "${dir}/${ARG_FUNCTION}.cpp")
    set(lines "")
    foreach(file IN LISTS ARG_FILES)
        get_filename_component(abs "${file}" ABSOLUTE)
        file(RELATIVE_PATH rel "${SJ_TOP}" "${abs}")
        string(APPEND lines "${ARG_PREFIX}${rel}\t${abs}\n")
    endforeach()
    file(MAKE_DIRECTORY "${dir}")
    # Rewritten only when the list changes, so a configure run does not rebuild the documents.
    set(old "")
    if(EXISTS "${manifest}")
        file(READ "${manifest}" old)
    endif()
    if(NOT old STREQUAL lines)
        file(WRITE "${manifest}" "${lines}")
    endif()
    add_custom_command(
        OUTPUT "${out}"
        COMMAND "${CMAKE_COMMAND}" -DSJ_EMBED_MANIFEST=${manifest} -DSJ_EMBED_OUT=${out}
                -DSJ_EMBED_FUNCTION=${ARG_FUNCTION} -P "${SJ_EMBED_SCRIPT}"
        DEPENDS ${ARG_FILES} "${manifest}" "${SJ_EMBED_SCRIPT}"
        COMMENT "Embedding ${ARG_FUNCTION} documents"
        VERBATIM)
    target_sources(${ARG_TARGET} PRIVATE "${out}")
endfunction()

# Script mode: write the registering source from the manifest.
if(CMAKE_SCRIPT_MODE_FILE AND SJ_EMBED_MANIFEST)
    file(STRINGS "${SJ_EMBED_MANIFEST}" entries)
    set(body "")
    foreach(entry IN LISTS entries)
        string(FIND "${entry}" "\t" tab)
        string(SUBSTRING "${entry}" 0 ${tab} key)
        math(EXPR start "${tab} + 1")
        string(SUBSTRING "${entry}" ${start} -1 path)
        file(READ "${path}" text)
        string(FIND "${text}" ")${SJ_EMBED_DELIMITER}\"" clash)
        if(NOT clash EQUAL -1)
            message(FATAL_ERROR "sj_embed_documents: ${path} contains \")${SJ_EMBED_DELIMITER}\"; change SJ_EMBED_DELIMITER in Embed.cmake")
        endif()
        string(APPEND body "    registry.addBorrowed(\"${key}\", R\"${SJ_EMBED_DELIMITER}(${text})${SJ_EMBED_DELIMITER}\");\n")
    endforeach()
    file(WRITE "${SJ_EMBED_OUT}.tmp"
        "// Generated from the documents listed in ${SJ_EMBED_MANIFEST}; do not edit.\n"
        "#include \"src/content/content.h\"\n\n"
        "namespace content::embedded {\n\n"
        "void ${SJ_EMBED_FUNCTION}(Registry& registry) {\n"
        "${body}"
        "    (void)registry;\n"
        "}\n\n"
        "}  // namespace content::embedded\n")
    file(RENAME "${SJ_EMBED_OUT}.tmp" "${SJ_EMBED_OUT}")
endif()
