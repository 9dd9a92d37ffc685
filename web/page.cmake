# The page: build-web/index.html with index.js, index.wasm and index.data (the assets the game
# reads at run time and its font, packed), from the game's own main (app/main.cpp) on the
# page host (platform/web). Included by the root CMakeLists in the browser build.
set(TESSERA_PAGE_FONT /usr/share/fonts/truetype/lato/Lato-Black.ttf)
if(NOT EXISTS ${TESSERA_PAGE_FONT})
  message(FATAL_ERROR "${TESSERA_PAGE_FONT} is missing: install fonts-lato "
                      "(scripts/deps/debian.txt)")
endif()
set_target_properties(tessera PROPERTIES OUTPUT_NAME index SUFFIX ".html")
# The pictures' editable sources stay out: the game reads the images and the catalogue.
target_link_options(tessera PRIVATE
  "SHELL:--shell-file ${PROJECT_SOURCE_DIR}/web/shell.html"
  "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/page_pre.js"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
  "SHELL:--exclude-file ${PROJECT_SOURCE_DIR}/assets/pictures/src"
  "SHELL:--exclude-file ${PROJECT_SOURCE_DIR}/assets/README.md"
  "SHELL:--preload-file ${TESSERA_PAGE_FONT}@${TESSERA_PAGE_FONT}"
  -sENVIRONMENT=web -sMINIFY_HTML=0 -sEXPORTED_RUNTIME_METHODS=UTF8ToString)
set_property(TARGET tessera APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/shell.html
             ${PROJECT_SOURCE_DIR}/web/page_pre.js)
file(GLOB_RECURSE TESSERA_PAGE_ASSETS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
set_property(TARGET tessera APPEND PROPERTY LINK_DEPENDS ${TESSERA_PAGE_ASSETS})
