#!/usr/bin/env bash
# The project as another build's subfolder: a tiny outer project adds it with add_subdirectory,
# builds a program on the engine library and runs it. It must find the sources and the assets of
# this tree (not of the outer one) and must not bring the tests, tools or benchmarks along.
# Usage: embed_build_test.sh WORK_DIR [CMAKE_GENERATOR]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
WORK="$1"
GENERATOR="${2:-Ninja}"
mkdir -p "$WORK/outer"
cat >"$WORK/outer/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.21)
project(tessera_embedder LANGUAGES C CXX)
add_subdirectory("$ROOT" tessera)
foreach(target tessera_tests tessera-sim tessera-bench tessera)
  if(TARGET \${target})
    message(FATAL_ERROR "an embedded build made \${target}: it is for the top-level build only")
  endif()
endforeach()
add_executable(embedder main.cpp)
target_link_libraries(embedder PRIVATE tessera_platform)
CMAKE
cat >"$WORK/outer/main.cpp" <<'CPP'
// Prints the engine's assets folder and fails unless the picture catalogue is there.
#include <cstdio>
#include <string>

#include "platform/storage/storage.h"

int main() {
  const std::string catalogue = platform::DefaultAssetsFolder() + "/pictures/pictures.json";
  std::printf("%s\n", catalogue.c_str());
  return platform::files::Exists(catalogue) ? 0 : 1;
}
CPP
unset TESSERA_ASSETS_DIR
cmake -S "$WORK/outer" -B "$WORK/build" -G "$GENERATOR" >"$WORK/configure.log" 2>&1 ||
  { cat "$WORK/configure.log"; echo "FAIL: the outer project does not configure"; exit 1; }
cmake --build "$WORK/build" --target embedder -j 2 >"$WORK/build.log" 2>&1 ||
  { tail -n 40 "$WORK/build.log"; echo "FAIL: the outer project does not build"; exit 1; }
"$WORK/build/embedder" || { echo "FAIL: the embedded engine does not find its assets"; exit 1; }
echo "ok: embedded with add_subdirectory, libraries only, assets found"
