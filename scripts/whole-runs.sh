# Sourced by scripts/test-whole and scripts/test-sanitized: test binaries run
# whole, shuffled, from their own directories, as many at once as there are
# cores, in the order given. GoogleTest prints each run's seed;
# MURLO_TEST_SEED=N runs them all with it. What each run skipped, and why.

# run_binaries_whole LOGDIR BINARY...: leaves LOGDIR/NAME.log (all the binary
# said), NAME.log.code ("STATUS SECONDS") and, when the run ended before it
# returned (an _exit, a signal), GoogleTest's premature-exit file
# NAME.log.premature.
run_binaries_whole() {
  local logs=$1 bin running=0 jobs
  shift
  jobs=$(nproc)
  for bin in "$@"; do
    if ((running >= jobs)); then
      wait -n || true
      running=$((running - 1))
    fi
    run_one_whole "$bin" "$logs/$(basename "$bin").log" &
    running=$((running + 1))
  done
  wait
}

run_one_whole() {
  local bin=$1 log=$2 code=0 start=$SECONDS
  (cd "$(dirname "$bin")" && TEST_PREMATURE_EXIT_FILE="$log.premature" \
    timeout 1800 "./$(basename "$bin")" --gtest_shuffle --gtest_random_seed="${MURLO_TEST_SEED:-0}") \
    >"$log" 2>&1 || code=$?
  echo "$code $((SECONDS - start))" >"$log.code"
}

# whole_result LOG: sets code, took (seconds), seed and early (" before its
# run returned", or empty) from what run_binaries_whole left; true when the
# binary passed. A binary that ends before its run returned fails whatever
# status it ended with: the tests' main fails an exit() itself, and the
# premature-exit file, made as the run starts and removed as it returns,
# stays after an _exit or a signal.
whole_result() {
  local log=$1
  code=lost took=?
  [[ -f "$log.code" ]] && read -r code took <"$log.code"
  seed=$(sed -n "s/.*with a seed of \([0-9]*\).*/\1/p" "$log" | head -1)
  early=
  [[ -e "$log.premature" ]] && early=" before its run returned"
  [[ "$code" == 0 && -z "$early" ]]
}

# skipped_in LOG: a line for each test the binary's run skipped, with the
# reason the test gave (GTEST_SKIP() << why), and for each part of a test
# that said it was skipped (a line "skipped: what (why)" of the test's own).
skipped_in() {
  awk '
    /^\[ RUN      \] / { test = $4; reason = ""; taking = 0; next }
    test != "" && / Skipped$/ { taking = 1; next }
    test != "" && /^\[  SKIPPED \] / { print "  skipped " test ": " (reason == "" ? "(no reason given)" : reason); test = ""; next }
    /^\[ *(OK|FAILED) *\] / { test = ""; taking = 0; next }
    taking && NF { reason = reason == "" ? $0 : reason " " $0; next }
    test != "" && /^skipped: / { print "  " test ": " $0 }
  ' "$1"
}
