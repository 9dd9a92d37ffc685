#!/usr/bin/env bash
# The game's loop through the map, as tessera-sim plays it: five pictures from a fresh data
# folder with their grey previews cached and the rating asked once (after the third), a second
# run carrying on without asking again, a run stopped mid-level
# taken straight back into that level, and the remote map (a sound one replaces the built-in
# map, a broken one is logged and the game plays on). Usage: campaign_test.sh TESSERA_SIM
set -uo pipefail
SIM="$1"
WORK=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$WORK"' EXIT

source "$(dirname "$0")/check.sh"

# run NAME ARGS...: as run_sim, and the run's summary (its last line) in $WORK/NAME.json.
run() {
  run_sim "$@"
  tail -n 1 "$WORK/$1.out" >"$WORK/$1.json"
}
field() { jq -c "$2" "$WORK/$1.json" 2>/dev/null; }

DATA="$WORK/data"
run first --data-dir "$DATA" --campaign 5
check "five pictures" "$([ "$status" -eq 0 ] && [ "$(field first .pictures_completed)" = 5 ] &&
  [ "$(field first '.pictures[0]')" = '"heart"' ] && [ "$(field first .blocks_completed)" -ge 5 ] &&
  [ "$(field first .rated)" = true ]
  echo $?)" "status $status: $(cat "$WORK/first.json") $(tail -n 3 "$WORK/first.err")"
# Every picture not completed has its grey rendition cached, and nothing half written is left.
"$SIM" --list >"$WORK/ids.txt" 2>/dev/null
missing=0
while read -r id; do
  jq -e --arg id "$id" '.pictures | index($id)' "$WORK/first.json" >/dev/null && continue
  [ -s "$DATA/Grayscale/${id}_Grayscaled" ] || missing=$((missing + 1))
done <"$WORK/ids.txt"
check "a grey file per unfinished picture" "$([ "$missing" -eq 0 ] &&
  [ -z "$(find "$DATA/Grayscale" -name '*.tmp*')" ]
  echo $?)" "$missing missing: $(ls "$DATA/Grayscale")"

run second --data-dir "$DATA" --campaign 1
check "a second run carries on" "$([ "$status" -eq 0 ] &&
  [ "$(field second .pictures_completed)" = 1 ] &&
  ! jq -e --argjson played "$(field first .pictures)" '.pictures[0] as $p | $played | index($p)' \
    "$WORK/second.json" >/dev/null &&
  [ "$(field second .blocks_completed)" -gt "$(field first .blocks_completed)" ] &&
  [ "$(field second .rated)" = false ]
  echo $?)" "$(cat "$WORK/second.json")"

# Stopped mid-level (its time runs out), then started again: straight back into that level.
run stopped --data-dir "$DATA" --max-seconds 8
run resumed --data-dir "$DATA" --campaign 1
check "back into the unfinished level" "$([ "$(field stopped .completed)" = false ] &&
  [ "$(field resumed .resumed)" = true ] &&
  [ "$(field resumed .picture)" = "$(field stopped .picture)" ] &&
  [ "$(field resumed .pictures_completed)" = 1 ]
  echo $?)" "$(cat "$WORK/stopped.json") / $(cat "$WORK/resumed.json")"

# A remote map of two pictures, as the publisher's remote configuration delivers it.
REMOTE="$WORK/remote"
mkdir -p "$REMOTE"
jq -n '{RemoteCanvas: ({PixelCanvasList: [{CanvasId: "tiny", CanvasPosition: {x: 0, y: 0, z: 0},
  PixelArtBlocks: [
    {localPosition: {x: 0, y: 0, z: 0}, Level: {PixelArtSerilizedId: "heart"},
     SerializedConnectedId: ["apple"]},
    {localPosition: {x: 0, y: 0, z: -30}, Level: {PixelArtSerilizedId: "apple"},
     SerializedConnectedId: []}]}]} | tojson)}' >"$REMOTE/remote_config.json"
run remote --data-dir "$REMOTE" --all
check "a sound remote map replaces the built-in one" "$([ "$status" -eq 0 ] &&
  [ "$(field remote .pictures)" = '["heart","apple"]' ] &&
  [ "$(field remote .blocks_completed)" = 2 ]
  echo $?)" "status $status: $(cat "$WORK/remote.json")"

BROKEN="$WORK/broken"
mkdir -p "$BROKEN"
cat >"$BROKEN/remote_config.json" <<'JSON'
{"RemoteCanvas": "{\"PixelCanvasList\": [{\"CanvasId\": \"cut short"}
JSON
run broken --data-dir "$BROKEN" --campaign 2
check "a broken remote map falls back" "$([ "$status" -eq 0 ] &&
  grep -q "Wront Remote Cluster Data" "$WORK/broken.err" &&
  [ "$(field broken .pictures_completed)" = 2 ] && [ "$(field broken .blocks_open)" -ge 1 ]
  echo $?)" "status $status: $(cat "$WORK/broken.json") $(grep -m1 Wront "$WORK/broken.err")"

echo "campaign: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
