#!/usr/bin/env bash
# Reliability figures: runs the conformance run (orvanta-validate), the libFuzzer targets, the
# allocation-failure sweep and the concurrency soak, and prints what each covered.
#
#   tools/reliability.sh [all]    everything below, then the summary (the README's figures)
#   tools/reliability.sh fuzz     only the fuzz build and a bounded run of each target (CI)
#
# Environment: BUILD_DIR (default build) for the normal build, FUZZ_DIR (default build-fuzz) for
# the clang build of the fuzz targets, FUZZ_SECONDS per target (default 60), SOAK_SECONDS
# (default 5). Exit status 0 only when every part passed.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
FUZZ_DIR=${FUZZ_DIR:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
SOAK_SECONDS=${SOAK_SECONDS:-5}
JOBS=$(nproc 2>/dev/null || echo 4)
FUZZ_TARGETS=(entry midifile)
declare -A FIGURES

build_normal() {
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j "$JOBS" --target orvanta-validate orvanta_alloc_sweep orvanta_tests >/dev/null
}

run_validate() {
  echo "== orvanta-validate"
  local log="$BUILD_DIR/reliability-validate.log" status=0
  "$BUILD_DIR/host/orvanta-validate" --bundle "$BUILD_DIR/Orvax.component" | tee "$log" || status=$?
  FIGURES[validate]=$(tail -n 1 "$log")
  FIGURES[validate_checks]=$(grep -o '([0-9]* checks' "$log" | awk '{ s += substr($1, 2) } END { print s }')
  return $status
}

# The fuzz targets are built by clang with ASan + UBSan, each run from a working copy of its
# seed corpus for FUZZ_SECONDS; a crash leaves its input in $FUZZ_DIR/fuzz-artifacts/.
run_fuzz() {
  echo "== fuzzing, ${FUZZ_SECONDS} s per target"
  CC=clang CXX=clang++ cmake -S . -B "$FUZZ_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_BUILD_FUZZ=ON \
    -DORVANTA_BUILD_BENCH=OFF >/dev/null
  cmake --build "$FUZZ_DIR" -j "$JOBS" --target fuzz >/dev/null
  mkdir -p "$FUZZ_DIR/fuzz-artifacts"
  local target status=0
  for target in "${FUZZ_TARGETS[@]}"; do
    local corpus="$FUZZ_DIR/fuzz-corpus/$target" log="$FUZZ_DIR/fuzz-$target.log"
    mkdir -p "$corpus"
    cp -n tests/fuzz/corpus/"$target"/* "$corpus"/
    local seeds
    seeds=$(find tests/fuzz/corpus/"$target" -type f | wc -l)
    if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$FUZZ_DIR/tests/fuzz/fuzz_$target" -max_total_time="$FUZZ_SECONDS" -print_final_stats=1 \
      -artifact_prefix="$FUZZ_DIR/fuzz-artifacts/$target-" "$corpus" >"$log" 2>&1; then
      :
    else
      status=1
      echo "fuzz_$target FAILED; the input is in $FUZZ_DIR/fuzz-artifacts/, the log in $log"
      tail -n 40 "$log"
    fi
    local runs corpus_size
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
    corpus_size=$(find "$corpus" -type f | wc -l)
    FIGURES[fuzz_$target]="${runs:-0} executions in ${FUZZ_SECONDS} s, ${seeds} seeds, working corpus ${corpus_size} inputs"
    echo "fuzz_$target: ${FIGURES[fuzz_$target]}"
  done
  return $status
}

run_alloc_sweep() {
  echo "== allocation-failure sweep"
  local xml="$BUILD_DIR/reliability-alloc-sweep.xml" status=0
  "$BUILD_DIR/tests/alloc_sweep/orvanta_alloc_sweep" --gtest_output="xml:$xml" || status=$?
  FIGURES[alloc]=$(python3 - "$xml" <<'PY'
import sys
import xml.etree.ElementTree as tree
parts = []
for case in tree.parse(sys.argv[1]).iter('testcase'):
    for prop in case.iter('property'):
        if prop.get('name') == 'allocations_swept':
            parts.append((case.get('name'), int(prop.get('value'))))
print('%d allocation points (%s)' % (sum(n for _, n in parts), ', '.join('%s %d' % p for p in parts)))
PY
)
  return $status
}

run_soak() {
  echo "== concurrency soak, ${SOAK_SECONDS} s"
  local log="$BUILD_DIR/reliability-soak.log" status=0
  ORVANTA_SOAK_SECONDS="$SOAK_SECONDS" "$BUILD_DIR/tests/orvanta_tests" --gtest_filter='Soak.*' | tee "$log" ||
    status=$?
  FIGURES[soak]=$(grep '^soak:' "$log" | sed 's/^soak: //')
  return $status
}

summary() {
  echo
  echo "== reliability figures"
  echo "conformance (orvanta-validate): ${FIGURES[validate]:-not run}, ${FIGURES[validate_checks]:-0} checks"
  local target
  for target in "${FUZZ_TARGETS[@]}"; do echo "fuzz_$target: ${FIGURES[fuzz_$target]:-not run}"; done
  echo "allocation-failure sweep: ${FIGURES[alloc]:-not run}"
  echo "concurrency soak: ${FIGURES[soak]:-not run}"
}

command=${1:-all}
case "$command" in
  fuzz)
    run_fuzz
    ;;
  all)
    failed=0
    build_normal
    run_validate || failed=1
    run_fuzz || failed=1
    run_alloc_sweep || failed=1
    run_soak || failed=1
    summary
    exit $failed
    ;;
  *)
    sed -n '2,10s/^# \{0,1\}//p' "$0" >&2
    exit 2
    ;;
esac
