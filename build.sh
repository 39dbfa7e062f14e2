#!/usr/bin/env bash
# Sets up a Debian 12 machine for the program, builds it, and then either starts it against the
# bundled balance simulator (run) or runs the whole test suite (test).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${BUILD_DIR:-$here/build}"

packages=(
    cmake g++ ninja-build clang-format pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-translations-l10n qt6-l10n-tools
    libgl-dev fonts-arphic-gbsn00lp fonts-noto-cjk
)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=()
        [ "$(id -u)" -eq 0 ] || sudo=(sudo)
        "${sudo[@]}" apt-get update -qq
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
            "${missing[@]}"
    fi
}

format_check() {
    local files
    mapfile -t files < <(cd "$here" && git ls-files --cached --others --exclude-standard \
        -- '*.cpp' '*.h' 2>/dev/null || true)
    ((${#files[@]})) || return 0
    (cd "$here" && clang-format --dry-run --Werror "${files[@]}")
}

configure_and_build() {
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j "$(nproc)"
}

case "${1:-}" in
run)
    install_missing
    configure_and_build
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
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
