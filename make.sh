#!/usr/bin/env bash
# Builds Orvanta and runs it. Installs the Debian packages the build needs (only the missing
# ones), configures and builds with CMake, then renders the demo or runs the test suite.
#
#   ./make.sh demo [orvanta-render options]   build (build/) and render the built-in demo
#   ./make.sh test                            build (build/) and run the whole test suite
#   ./make.sh test-asan                       the same with ASan + UBSan (build-asan/)
#   ./make.sh test-tsan                       the same with ThreadSanitizer (build-tsan/)
#   ./make.sh test-i686                       32-bit Intel build (build-i686/), the whole suite
#   ./make.sh test-ppc                        32-bit PowerPC build (build-ppc/), under qemu-ppc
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
# The 32-bit builds: Debian's cross compilers (g++-multilib would conflict with the PowerPC one),
# the i386 libraries through multiarch, qemu-user and the GoogleTest sources for PowerPC.
PACKAGES_I686=(
  g++-i686-linux-gnu
  libgtest-dev:i386 libbenchmark-dev:i386 libsndfile1-dev:i386
  libpng-dev:i386 zlib1g-dev:i386 libjpeg-dev:i386 libfreetype-dev:i386 libcairo2-dev:i386
  librtaudio-dev:i386 librtmidi-dev:i386 libasound2-dev:i386
)
PACKAGES_PPC=(g++-powerpc-linux-gnu qemu-user libgtest-dev)
# Under qemu every floating-point instruction is emulated: the PowerPC run leaves out the suites
# that build the full tables many times over (the same code runs in the reference render, which
# it keeps, and in the other builds).
PPC_SLOW_TESTS='^(AllocSweep|BuiltAt44100|LeakageTable|Playing|Renewal[A-Za-z]*|Soak|TableAllocFailure|TableAllocation)\.'
PPC_SLOW_TESTS+='|/Renewal|^orvanta_validate$|^FuzzRegressions\.EntrySessions|^HostInstance\.FastRender'
PPC_SLOW_TESTS+='|^Tuning\.BeforeAudioRebuilds|^WaveTblBuild\.Minus50Cents|^TuningRenewalRegression\.'
PPC_SLOW_TESTS+='|^HostCallsDuringRender\.FastRenderRacing|^RenderPaths\.RandomSessions|^BlockSizeIndependence\.'
# The 32-bit Intel run leaves out only the live tests against JACK: the i386 libjack refuses the
# JACK metadata database that the 64-bit programs created in /dev/shm ("BDB1539 Build signature
# doesn't match environment" on stderr), which the tests' one-line error checks catch. They run
# in the 64-bit builds.
I686_JACK_TESTS='^orvanta_live_tests$|^PlayTool\.BadOptionsAndMissingDevicesEndInOneClearLine$'
JOBS=$(nproc 2>/dev/null || echo 4)

usage() {
  sed -n '2,10s/^# \{0,1\}//p' "$0"
  exit "${1:-0}"
}

# apt-get only when something is missing, and never asking questions. Installs PACKAGES, or
# the packages given.
install_packages() {
  local wanted=("$@")
  [ ${#wanted[@]} -eq 0 ] && wanted=("${PACKAGES[@]}")
  local missing=()
  for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "make.sh: installing ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
}

# configure_and_build DIR [cmake options...]; BUILD_TARGET, when set, builds only that target
# (and what it needs).
configure_and_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j "$JOBS" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
}

# run_tests DIR [ctest options...]
run_tests() {
  local dir=$1
  shift
  ctest --test-dir "$dir" --output-on-failure --timeout 900 -j "$JOBS" "$@"
}

add_i386_architecture() {
  dpkg --print-foreign-architectures | grep -qx i386 && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" dpkg --add-architecture i386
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
      LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0 run_tests build-asan
    ;;
  test-tsan)
    install_packages
    configure_and_build build-tsan -DORVANTA_SANITIZE=thread -DORVANTA_BUILD_BENCH=OFF
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions="$PWD/tests/tsan.supp" run_tests build-tsan
    ;;
  test-i686)
    install_packages
    add_i386_architecture
    install_packages "${PACKAGES_I686[@]}"
    configure_and_build build-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake
    run_tests build-i686 -E "$I686_JACK_TESTS"
    ;;
  test-ppc)
    install_packages
    install_packages "${PACKAGES_PPC[@]}"
    configure_and_build build-ppc -DCMAKE_TOOLCHAIN_FILE=cmake/powerpc-linux-gnu.cmake
    run_tests build-ppc -E "$PPC_SLOW_TESTS"
    ;;
  -h | --help | help) usage 0 ;;
  *)
    echo "make.sh: unknown command '${command}'" >&2
    usage 2 >&2
    ;;
esac
