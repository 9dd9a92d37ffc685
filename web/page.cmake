# The page: build-web/index.html with index.js, index.wasm and index.data (the assets the game
# reads at run time and its font, packed), from the game's own main (app/main.cpp) on the
# page host (platform/web). Included by the root CMakeLists in the browser build.
set(TESSERA_PAGE_FONT /usr/share/fonts/truetype/lato/Lato-Black.ttf)
if(NOT EXISTS ${TESSERA_PAGE_FONT})
  message(FATAL_ERROR "${TESSERA_PAGE_FONT} is missing: install fonts-lato "
                      "(scripts/deps/debian.txt)")
endif()
# The page carries only the glyphs the game draws (platform/draw/glyph_atlas.cpp: printable
# ASCII, Latin-1's letters and signs, the bullet, the ellipsis, the euro sign and the rightwards
# arrow): a twentieth of the font's size, the same letters on screen. Debian's fontTools cuts it
# down.
find_program(TESSERA_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
execute_process(COMMAND ${TESSERA_SYSTEM_PYTHON} -c "import fontTools.subset"
                RESULT_VARIABLE TESSERA_FONTTOOLS_MISSING OUTPUT_QUIET ERROR_QUIET)
if(NOT TESSERA_SYSTEM_PYTHON OR TESSERA_FONTTOOLS_MISSING)
  message(FATAL_ERROR "/usr/bin/python3 with fontTools is missing: install python3-fonttools "
                      "(scripts/deps/debian.txt)")
endif()
set(TESSERA_PAGE_FONT_CUT ${PROJECT_BINARY_DIR}/page-font/Lato-Black.ttf)
add_custom_command(
  OUTPUT ${TESSERA_PAGE_FONT_CUT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/page-font
  COMMAND ${TESSERA_SYSTEM_PYTHON} -m fontTools.subset ${TESSERA_PAGE_FONT}
          "--unicodes=U+0020-007E,U+00A1-00FF,U+2022,U+2026,U+20AC,U+2192" --layout-features=
          --no-hinting --output-file=${TESSERA_PAGE_FONT_CUT}
  DEPENDS ${TESSERA_PAGE_FONT}
  COMMENT "Cutting the page's font down to the glyphs the game draws"
  VERBATIM)
add_custom_target(tessera_page_font DEPENDS ${TESSERA_PAGE_FONT_CUT})
add_dependencies(tessera tessera_page_font)
set_target_properties(tessera PROPERTIES OUTPUT_NAME index SUFFIX ".html")
# The pictures' editable sources stay out: the game reads the images and the catalogue.
target_link_options(tessera PRIVATE
  "SHELL:--shell-file ${PROJECT_SOURCE_DIR}/web/shell.html"
  "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/page_pre.js"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
  "SHELL:--exclude-file ${PROJECT_SOURCE_DIR}/assets/pictures/src"
  "SHELL:--exclude-file ${PROJECT_SOURCE_DIR}/assets/README.md"
  "SHELL:--preload-file ${TESSERA_PAGE_FONT_CUT}@${TESSERA_PAGE_FONT}"
  -sENVIRONMENT=web -sMINIFY_HTML=0 -sEXPORTED_RUNTIME_METHODS=UTF8ToString)
set_property(TARGET tessera APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/shell.html
             ${PROJECT_SOURCE_DIR}/web/page_pre.js ${TESSERA_PAGE_FONT_CUT})
file(GLOB_RECURSE TESSERA_PAGE_ASSETS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
set_property(TARGET tessera APPEND PROPERTY LINK_DEPENDS ${TESSERA_PAGE_ASSETS})
