# Sourced by the script tests: check NAME CONDITION-STATUS DETAIL counts a passed check, or
# prints "FAIL NAME: DETAIL" and counts a failure; `passed` and `failed` hold the counts.
passed=0
failed=0
check() {
  if [ "$2" -eq 0 ]; then
    passed=$((passed + 1))
  else
    echo "FAIL $1: $3"
    failed=$((failed + 1))
  fi
}

# run_sim NAME ARGS...: $SIM with ARGS, its stdout in $WORK/NAME.out, its stderr in $WORK/NAME.err
# and its status in $status.
run_sim() {
  local name="$1"
  shift
  "$SIM" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err"
  status=$?
}
