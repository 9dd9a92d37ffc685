#!/usr/bin/env bash
# tessera-sim --replay: after a heart completed through the map, its replay is written as a GIF
# and as the PNG strip of its frames, the store left as it was; an unknown id, a picture with
# nothing painted, a bad file name and an unwritable path are refused with a reason and a
# non-zero status, and write nothing. A picture of the player's own replays too.
# Usage: sim_replay_test.sh TESSERA_SIM TESSERA_STORE_CHECK
set -uo pipefail
SIM="$1"
STORE_CHECK="$2"
WORK=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$WORK"' EXIT

source "$(dirname "$0")/check.sh"


DATA="$WORK/data"
run_sim play --data-dir "$DATA" --campaign 1
check "the heart completed" "$([ "$status" -eq 0 ] && grep -q '"pictures":\["heart"\]' "$WORK/play.out"
  echo $?)" "status $status: $(tail -n 3 "$WORK/play.err")"
"$STORE_CHECK" --data-dir "$DATA" >"$WORK/before.json" 2>/dev/null

run_sim gif --replay heart --out "$WORK/heart.gif" --data-dir "$DATA"
check "the GIF written" "$([ "$status" -eq 0 ] && [ "$(head -c 6 "$WORK/heart.gif")" = GIF89a ] &&
  jq -e '.frames == 30 and .completed and .cells == .stored_cells and .cells > 0' \
    <(tail -n 1 "$WORK/gif.out") >/dev/null
  echo $?)" "status $status: $(cat "$WORK/gif.out" "$WORK/gif.err")"
run_sim strip --replay heart --out "$WORK/heart.png" --seconds 2 --data-dir "$DATA"
check "the strip written" "$([ "$status" -eq 0 ] &&
  [ "$(head -c 8 "$WORK/heart.png" | tail -c 7)" = "$(printf 'PNG\r\n\032\n')" ]
  echo $?)" "status $status: $(cat "$WORK/strip.err")"
"$STORE_CHECK" --data-dir "$DATA" >"$WORK/after.json" 2>/dev/null
check "the store untouched" "$(cmp -s "$WORK/before.json" "$WORK/after.json"; echo $?)" \
  "$(cat "$WORK/before.json") / $(cat "$WORK/after.json")"

# The player's own picture replays as a built-in one does.
MINE="$WORK/mine"
run_sim import --import "$(dirname "$0")/../../assets/pictures/sun.png" --size 32 --data-dir "$MINE"
ID=$(jq -r '.id' "$WORK/import.out" 2>/dev/null)
run_sim playmine --picture "$ID" --data-dir "$MINE"
run_sim mine --replay "$ID" --out "$WORK/mine.gif" --data-dir "$MINE"
check "an imported picture's replay" "$([ "$status" -eq 0 ] &&
  [ "$(head -c 6 "$WORK/mine.gif")" = GIF89a ] &&
  jq -e '.completed and .cells == .stored_cells' <(tail -n 1 "$WORK/mine.out") >/dev/null
  echo $?)" "id $ID, status $status: $(cat "$WORK/import.err" "$WORK/mine.out" "$WORK/mine.err")"

# refused NAME WANT_IN_ERROR ARGS...: status 2, a reason naming WANT_IN_ERROR, no file left.
refused() {
  local name="$1" want="$2"
  shift 2
  run_sim "$name" "$@"
  check "$name refused" "$([ "$status" -eq 2 ] && grep -qi -- "$want" "$WORK/$name.err" &&
    [ ! -e "$WORK/$name.gif" ]
    echo $?)" "status $status: $(cat "$WORK/$name.err")"
}
refused unknown "no-such-picture" --replay no-such-picture --out "$WORK/unknown.gif" --data-dir "$DATA"
refused unpainted "nothing" --replay sun --out "$WORK/unpainted.gif" --data-dir "$DATA"
refused fresh "nothing" --replay heart --out "$WORK/fresh.gif" --data-dir "$WORK/empty"
refused badname ".gif or .png" --replay heart --out "$WORK/badname.jpg" --data-dir "$DATA"
refused unwritable "cannot be written" --replay heart --out "$WORK/no/such/folder/x.gif" \
  --data-dir "$DATA"
refused nooutput "--out" --replay heart --data-dir "$DATA"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
