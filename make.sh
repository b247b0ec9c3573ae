#!/usr/bin/env bash
# Builds Orvanta and runs it. Installs the Debian packages the build needs (only the missing
# ones), configures and builds with CMake, then renders the demo or runs the test suite.
#
#   ./make.sh demo [orvanta-render options]   build (build/) and render the built-in demo
#   ./make.sh test                            build (build/) and run the whole test suite
#   ./make.sh test-asan                       the same with ASan + UBSan (build-asan/)
#   ./make.sh test-tsan                       the same with ThreadSanitizer (build-tsan/)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential cmake pkg-config
  libgtest-dev libbenchmark-dev
  libsndfile1-dev
  libpng-dev zlib1g-dev libjpeg-dev libfreetype-dev
  libcairo2-dev fonts-liberation2
  clang clang-format
  librtaudio-dev librtmidi-dev libasound2-dev libx11-dev jackd2 xvfb xdotool
)
JOBS=$(nproc 2>/dev/null || echo 4)

usage() {
  sed -n '2,8s/^# \{0,1\}//p' "$0"
  exit "${1:-0}"
}

# apt-get only when something is missing, and never asking questions.
install_packages() {
  local missing=()
  for package in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "make.sh: installing ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# configure_and_build DIR [cmake options...]; BUILD_TARGET, when set, builds only that target
# (and what it needs).
configure_and_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j "$JOBS" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
}

run_tests() {
  local dir=$1
  ctest --test-dir "$dir" --output-on-failure --timeout 900 -j "$JOBS"
}

command=${1:-}
[ $# -gt 0 ] && shift
case "$command" in
  demo)
    install_packages
    BUILD_TARGET=orvanta-render configure_and_build build
    ./build/tools/orvanta-render "$@"
    ;;
  test)
    install_packages
    configure_and_build build
    run_tests build
    ;;
  test-asan)
    install_packages
    configure_and_build build-asan -DORVANTA_SANITIZE=address -DORVANTA_BUILD_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" run_tests build-asan
    ;;
  test-tsan)
    install_packages
    configure_and_build build-tsan -DORVANTA_SANITIZE=thread -DORVANTA_BUILD_BENCH=OFF
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_tests build-tsan
    ;;
  -h | --help | help) usage 0 ;;
  *)
    echo "make.sh: unknown command '${command}'" >&2
    usage 2 >&2
    ;;
esac
