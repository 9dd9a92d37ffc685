# The browser build (emcmake cmake, see scripts/web): what the desktop build finds on the host
# comes here from the toolchain or from the header-only libraries, and the flags every web
# object and program needs.
#
# GLM, nlohmann/json and stb are header-only: they reach em++ through a folder of links in the
# build tree, never through -I/usr/include, where the host's other headers would shadow the
# toolchain's own C library.
set(TESSERA_WEB_INCLUDE ${PROJECT_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${TESSERA_WEB_INCLUDE})
foreach(lib nlohmann glm stb)
  if(NOT EXISTS /usr/include/${lib})
    message(FATAL_ERROR "/usr/include/${lib} is missing: install the packages in "
                        "scripts/deps/debian.txt")
  endif()
  file(CREATE_LINK /usr/include/${lib} ${TESSERA_WEB_INCLUDE}/${lib} SYMBOLIC)
endforeach()
add_library(tessera_web_headers INTERFACE)
target_include_directories(tessera_web_headers SYSTEM INTERFACE ${TESSERA_WEB_INCLUDE})

# Routines and the store catch exceptions; libc++ 13 offers coroutines only as experimental.
add_compile_options(-sDISABLE_EXCEPTION_CATCHING=0 -Wno-deprecated-experimental-coroutine)
add_link_options(-sDISABLE_EXCEPTION_CATCHING=0 -sALLOW_MEMORY_GROWTH=1)

# The key-value store on IndexedDB: its C++ side joins the engine library; its JavaScript is
# linked into every program that uses the engine library.
set(TESSERA_WEB_STORE_SOURCES ${PROJECT_SOURCE_DIR}/platform/web/key_value_store_web.cpp)
add_library(tessera_web_store INTERFACE)
target_link_options(tessera_web_store INTERFACE
  "SHELL:--js-library ${PROJECT_SOURCE_DIR}/platform/web/key_value_store.js"
  "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/platform/web/key_value_store_pre.js")
set_property(TARGET tessera_web_store APPEND PROPERTY INTERFACE_LINK_DEPENDS
  ${PROJECT_SOURCE_DIR}/platform/web/key_value_store.js
  ${PROJECT_SOURCE_DIR}/platform/web/key_value_store_pre.js)

# The page's window: WebGL 2 through html5.h's context, OpenAL on Web Audio.
add_library(tessera_web_window INTERFACE)
target_link_options(tessera_web_window INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
                    -lopenal "SHELL:--js-library ${PROJECT_SOURCE_DIR}/platform/web/page.js")
set_property(TARGET tessera_web_window APPEND PROPERTY INTERFACE_LINK_DEPENDS
  ${PROJECT_SOURCE_DIR}/platform/web/page.js)
