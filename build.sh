#!/usr/bin/env bash
# Sets up a Debian 12 machine for the program, builds it, and then either starts it against the
# bundled balance simulator (run), runs the whole test suite (test), or runs the same suite built
# with AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of its own (sanitize).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${BUILD_DIR:-$here/build}"

# libxcb1-dev keeps windows out of the task bar on X11; xvfb and openbox are the desktop on which
# tst_desktopwindows shows the windows; python3 runs the layer check (tools/check-layers.py).
packages=(
    cmake g++ ninja-build clang-format pkg-config python3
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-translations-l10n qt6-l10n-tools
    libgl-dev libxcb1-dev fonts-arphic-gbsn00lp fonts-noto-cjk
    xvfb openbox
)

# Debian's automatic updates often hold the package manager's locks for minutes after boot: wait
# for them, up to ten minutes, instead of failing. apt-get waits for the dpkg lock by itself
# (DPkg::Lock::Timeout) but gives up at once on the lock of the package lists or of the download
# cache, so it is started again while another program holds one of those.
lock_wait=600

apt_get() {
    local waited=0 status errors
    errors="$(mktemp)"
    while :; do
        status=0
        "${sudo[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive \
            apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2>"$errors" || status=$?
        if ((status == 0)) || ! grep -q 'Could not get lock' "$errors" ||
            ((waited >= lock_wait)); then
            cat "$errors" >&2
            rm -f "$errors"
            return "$status"
        fi
        ((waited > 0)) || echo "Waiting for the package manager: another program holds its lock"
        sleep 5
        waited=$((waited + 5))
    done
}

install_missing() {
    local missing=() sudo=()
    for p in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        [ "$(id -u)" -eq 0 ] || sudo=(sudo)
        apt_get update -qq
        apt_get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

format_check() {
    local files
    mapfile -t files < <(cd "$here" && git ls-files --cached --others --exclude-standard \
        -- '*.cpp' '*.h' 2>/dev/null || true)
    ((${#files[@]})) || return 0
    (cd "$here" && clang-format --dry-run --Werror "${files[@]}")
}

# Configures the build folder (with the options in cmake_options) and builds the given targets,
# or everything without any.
cmake_options=()
configure_and_build() {
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "${cmake_options[@]}" >/dev/null
    local targets=()
    if (($#)); then
        targets=(--target "$@")
    fi
    cmake --build "$build" -j "$(nproc)" "${targets[@]}"
}

case "${1:-}" in
run)
    install_missing
    # Only the program and the balance simulator; the tests, benchmarks and fuzz targets are left
    # for ./build.sh test.
    configure_and_build DianZiTianPing balance-sim
    exec "$here/tools/run-with-simulator.sh" "$build"
    ;;
test)
    install_missing
    echo "Checking the source format"
    format_check
    configure_and_build
    export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
    ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --timeout 300
    ;;
sanitize)
    install_missing
    build="${build%/}-asan"
    sanitizers="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
    # -O1 with line tables only builds much quicker than -O2 -g, and the reports still name file
    # and line (at -O0 the runtime's symbolizer loses the lines of some frames). Without the
    # precompiled headers, so that this build also shows a file that misses an include of its own.
    cmake_options=(
        "-DCMAKE_CXX_FLAGS=$sanitizers"
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
        # With the shared runtimes GCC's UndefinedBehaviorSanitizer ignores log_path and writes
        # to standard error, which a test that starts the program does not show.
        "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined -static-libasan -static-libubsan"
        -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON
    )
    configure_and_build
    # Every report goes to a file, also those of the programs the tests start (the balance
    # simulator, the program itself), whose output no test shows: any report fails the run.
    reports="$build/sanitizer-reports"
    rm -rf "$reports"
    mkdir -p "$reports"
    export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
    # Leaks are looked for as well: what Qt and fontconfig keep until the end stays reachable;
    # the few that system libraries drop are listed, each with its reason, in lsan.supp.
    export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1"
    export LSAN_OPTIONS="suppressions=$here/tools/sanitizer/lsan.supp:print_suppressions=0"
    ASAN_OPTIONS+=":check_initialization_order=1:strict_init_order=1"
    ASAN_OPTIONS+=":log_path=$reports/asan:log_exe_name=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan:log_exe_name=1"
    status=0
    ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --timeout 300 || status=$?
    if compgen -G "$reports/*" >/dev/null; then
        for report in "$reports"/*; do
            echo "== $report"
            cat "$report"
        done
        echo "The sanitizers reported faults (above)" >&2
        status=1
    fi
    exit "$status"
    ;;
*)
    echo "usage: $0 run|test|sanitize" >&2
    exit 2
    ;;
esac
