#!/usr/bin/env bash
# scripts/check-layers on small trees: each case lays out a few files of platform/ and names the
# exit status and, for a failure, a piece of the message that must say what went wrong.
set -uo pipefail
CHECK="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers"
passed=0
failed=0

# run_case NAME EXPECTED_STATUS EXPECTED_TEXT FILE=CONTENT...
run_case() {
  local name="$1" want="$2" text="$3" tree entry path out status
  shift 3
  tree=$(mktemp -d)
  for entry in "$@"; do
    path="$tree/${entry%%=*}"
    mkdir -p "$(dirname "$path")"
    printf '%b\n' "${entry#*=}" >"$path"
  done
  out=$("$CHECK" "$tree" 2>&1)
  status=$?
  rm -rf "$tree"
  if [ "$status" -ne "$want" ] || [[ "$out" != *"$text"* ]]; then
    echo "FAIL $name: status $status (wanted $want), output:"
    echo "$out" | sed 's/^/    /'
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
}

run_case "downward includes pass" 0 "every one downward" \
  'platform/core/world.h=#pragma once' \
  'platform/motion/tween.h=#include "platform/core/world.h"' \
  'platform/render/camera.cpp=#include "platform/render/camera.h"\n#include "platform/motion/tween.h"\n#include <glm/glm.hpp>' \
  'platform/render/camera.h=#include "platform/core/world.h"'
run_case "a folder reaches what its folders use" 0 "every one downward" \
  'platform/core/log.h=' \
  'platform/draw/draw_list.cpp=#include "platform/core/log.h"'
run_case "core including a higher folder fails" 1 \
  'platform/core/world.cpp:1 includes "platform/physics/physics_world.h": core may include its own folder and nothing else' \
  'platform/core/world.cpp=#include "platform/physics/physics_world.h"'
run_case "a sibling is not below" 1 'physics may include its own folder and core' \
  'platform/physics/collider.cpp=#include "platform/core/world.h"\n#include "platform/motion/ease.h"'
run_case "an indented include is read too" 1 'platform/storage/json.cpp:2 includes "platform/ui/ui.h"' \
  'platform/storage/json.cpp=// json\n  #  include "platform/ui/ui.h"'
run_case "a game folder fails" 1 'includes "level/pixel_art.h": the engine layer includes no game folder' \
  'platform/render/render.cpp=#include "level/pixel_art.h"'
run_case "a file loose in platform/ fails" 1 'platform/object.h lies in platform/ itself' \
  'platform/object.h=#pragma once'
run_case "an include of a loose file fails" 1 'includes "platform/object.h", which is in no subsystem folder' \
  'platform/core/world.h=#include "platform/object.h"'
run_case "an unknown folder fails" 1 'platform/network/ is not in the table' \
  'platform/network/socket.h=#pragma once'
run_case "a backend uses the subsystems" 0 "every one downward" \
  'platform/sdl/window.cpp=#include "platform/gl/renderer.h"\n#include "platform/input/input.h"\n#include "platform/core/log.h"'
run_case "a subsystem never includes a backend" 1 'draw may include its own folder' \
  'platform/draw/draw_list.cpp=#include "platform/gl/gl.h"'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
