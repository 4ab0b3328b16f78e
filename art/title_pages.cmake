# Writes title-pages.js: the atlas pages the title needs for each window shape, at the art resolution
# the page draws with, so that the boot loader can fetch them while the game's code still loads.
# Usage: cmake -DATLAS=<atlas.json> -DRES=<set key> -DOUT=<title-pages.js> -P title_pages.cmake
file(READ "${ATLAS}" atlas)
string(JSON lists ERROR_VARIABLE problem GET "${atlas}" title "${RES}")
if(problem)
    message(FATAL_ERROR "art: ${ATLAS} has no title pages for the ${RES}x set (${problem})")
endif()
set(text "// The title's atlas pages by window shape; made by the art build.\nwindow.SJ_TITLE_PAGES = ${lists};\n")
if(EXISTS "${OUT}")
    file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
    file(WRITE "${OUT}" "${text}")
endif()
