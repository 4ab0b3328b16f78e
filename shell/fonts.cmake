# The page's four faces, taken from their @fontsource packages: Bungee (titles), Barlow Semi Condensed
# at 400 and 700 (body text; "bold" is 700) and Yellowtail (the neon script of the wordmark). Each face
# ships its latin and latin-ext subsets as WOFF2 under the page's fonts/, with fonts.css declaring them
# with their unicode ranges as the packages do. The native text measurer reads these same files.
#
# Included by shell/CMakeLists.txt for the list; run as a script (-P) to copy the files and write
# fonts.css: -DSJ_FONTSOURCE_DIR=<the @fontsource folder> -DSJ_FONTS_OUT=<page dir>.

# package|family|weight
set(SJ_PAGE_FONTS
    "bungee|Bungee|400"
    "barlow-semi-condensed|Barlow Semi Condensed|400"
    "barlow-semi-condensed|Barlow Semi Condensed|700"
    "yellowtail|Yellowtail|400")
set(SJ_PAGE_FONT_SUBSETS latin latin-ext)

if(CMAKE_SCRIPT_MODE_FILE)
    set(css "/* Written by shell/fonts.cmake from the @fontsource packages. */\n")
    file(MAKE_DIRECTORY "${SJ_FONTS_OUT}/fonts")
    foreach(font IN LISTS SJ_PAGE_FONTS)
        string(REPLACE "|" ";" parts "${font}")
        list(GET parts 0 package)
        list(GET parts 1 family)
        list(GET parts 2 weight)
        set(sheet "${SJ_FONTSOURCE_DIR}/${package}/${weight}.css")
        if(NOT EXISTS "${sheet}")
            message(FATAL_ERROR "fonts: ${sheet} is missing; install the npm packages of package-lock.json (scripts/setup.sh)")
        endif()
        file(READ "${sheet}" text)
        foreach(subset IN LISTS SJ_PAGE_FONT_SUBSETS)
            set(name "${package}-${subset}-${weight}-normal")
            set(woff2 "${SJ_FONTSOURCE_DIR}/${package}/files/${name}.woff2")
            if(NOT EXISTS "${woff2}")
                message(FATAL_ERROR "fonts: ${woff2} is missing; install the npm packages of package-lock.json (scripts/setup.sh)")
            endif()
            # The subset's own block in the package's sheet gives its unicode range.
            string(REGEX MATCH "/\\* ${name} \\*/[^}]*unicode-range: *([^;]*);" block "${text}")
            if(NOT CMAKE_MATCH_1)
                message(FATAL_ERROR "fonts: no unicode-range for ${name} in ${sheet}; has the package's layout changed?")
            endif()
            file(COPY_FILE "${woff2}" "${SJ_FONTS_OUT}/fonts/${name}.woff2" ONLY_IF_DIFFERENT)
            string(APPEND css "@font-face {\n  font-family: '${family}';\n  font-style: normal;\n  font-weight: ${weight};\n"
                "  font-display: block;\n  src: url(fonts/${name}.woff2) format('woff2');\n  unicode-range: ${CMAKE_MATCH_1};\n}\n")
        endforeach()
    endforeach()
    file(CONFIGURE OUTPUT "${SJ_FONTS_OUT}/fonts.css" CONTENT "${css}")
endif()
