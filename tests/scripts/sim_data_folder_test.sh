#!/usr/bin/env bash
# tessera-sim and its data folder: a scratch folder is gone after every kind of run, a folder in
# use by another process is refused, and a store that cannot save is reported and fails the run.
# The game binary takes the same lock. Usage: sim_data_folder_test.sh TESSERA_SIM TESSERA
set -uo pipefail
SIM="$1"
GAME="$2"
WORK=$(mktemp -d)
cleanup() {
  command -v chattr >/dev/null && chattr -R -i "$WORK" 2>/dev/null
  chmod -R u+w "$WORK" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

source "$(dirname "$0")/check.sh"

# run_scratch NAME WANTED_STATUS ARGS...: a run without --data-dir leaves its temp folder empty.
run_scratch() {
  local name="$1" want="$2" tmp status
  shift 2
  tmp="$WORK/tmp-$name"
  mkdir -p "$tmp"
  TMPDIR="$tmp" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err"
  status=$?
  [ "$status" -eq "$want" ]
  check "$name status" $? "status $status, wanted $want: $(tail -n 3 "$WORK/$name.err")"
  [ -z "$(ls -A "$tmp")" ]
  check "$name leaves nothing" $? "left behind: $(ls -A "$tmp")"
}

run_scratch play 0 "$SIM"
run_scratch list 0 "$SIM" --list
run_scratch unknown-picture 2 "$SIM" --picture no-such-picture
run_scratch no-window 3 env SDL_VIDEODRIVER=dummy "$SIM" --render --frames 2

# Interrupted: SIGTERM ends the run at its next frame, and the scratch folder still goes. A run
# drawn off screen is long enough to be caught running.
tmp="$WORK/tmp-interrupted"
mkdir -p "$tmp"
TMPDIR="$tmp" SDL_VIDEODRIVER=offscreen LIBGL_ALWAYS_SOFTWARE=1 "$SIM" --render \
  --frames 100000000 --draw-every 100000000 >"$WORK/interrupted.out" 2>"$WORK/interrupted.err" &
pid=$!
for _ in $(seq 100); do [ -n "$(ls -A "$tmp")" ] && break; sleep 0.05; done
sleep 0.3
kill -TERM "$pid" 2>/dev/null
wait "$pid"
status=$?
if [ "$status" -eq 3 ]; then
  echo "skipped: no off-screen window for the interrupted run"
else
  [ "$status" -eq 1 ]
  check "interrupted status" $? "status $status: $(tail -n 3 "$WORK/interrupted.err")"
  [ -z "$(ls -A "$tmp")" ]
  check "interrupted leaves nothing" $? "left behind: $(ls -A "$tmp")"
fi

# A folder whose lock another process holds: this shell holds it on descriptor 9.
busy="$WORK/busy"
mkdir -p "$busy"
exec 9>"$busy/tessera.lock"
flock -n 9 || { echo "FAIL: flock(1) cannot take the lock"; exit 1; }
"$SIM" --data-dir "$busy" >"$WORK/busy.out" 2>"$WORK/busy.err"
status=$?
[ "$status" -eq 4 ] && grep -q "is in use by another Tessera process" "$WORK/busy.err"
check "folder in use" $? "status $status: $(cat "$WORK/busy.err")"
[ ! -e "$busy/store.sqlite" ]
check "folder in use is not touched" $? "the refused run opened the store"
TESSERA_DATA_DIR="$busy" "$GAME" --headless >"$WORK/game.out" 2>"$WORK/game.err"
status=$?
[ "$status" -eq 3 ] && grep -q "is in use by another Tessera process" "$WORK/game.err"
check "game on a folder in use" $? "status $status: $(cat "$WORK/game.err")"
exec 9>&-
"$SIM" --data-dir "$busy" >"$WORK/free.out" 2>"$WORK/free.err"
status=$?
[ "$status" -eq 0 ]
check "folder free again" $? "status $status: $(tail -n 3 "$WORK/free.err")"

# The same folder made read-only: the progress is read, the run says it could not save it.
unwritable() {
  if [ "$(id -u)" -eq 0 ]; then chattr +i "$1" 2>/dev/null; else chmod a-w "$1"; fi
}
if unwritable "$busy"; then
  "$SIM" --data-dir "$busy" >"$WORK/ro.out" 2>"$WORK/ro.err"
  status=$?
  [ "$status" -eq 5 ] && tail -n 1 "$WORK/ro.out" | grep -q '"store":"read-only"' &&
    grep -q "Progress will not be saved" "$WORK/ro.err"
  check "read-only folder" $? \
    "status $status: $(tail -n 1 "$WORK/ro.out") $(tail -n 2 "$WORK/ro.err")"
  money() { tail -n 1 "$1" | grep -o '"money":[0-9]*' | cut -d: -f2; }
  before=$(money "$WORK/free.out")
  after=$(money "$WORK/ro.out")
  [ -n "$before" ] && [ "$before" -gt 0 ] && [ "${after:-0}" -ge "$before" ]
  check "read-only folder keeps the progress" $? "money $before before, ${after:-none} read back"
else
  echo "skipped: cannot make a folder read-only here"
fi

# A data folder that cannot even be made: everything lives in memory, and the run says so.
touch "$WORK/a-file"
"$SIM" --data-dir "$WORK/a-file/data" >"$WORK/memory.out" 2>"$WORK/memory.err"
status=$?
[ "$status" -eq 5 ] && tail -n 1 "$WORK/memory.out" | grep -q '"store":"memory"'
check "memory store" $? "status $status: $(tail -n 1 "$WORK/memory.out")"

echo "sim data folder: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
