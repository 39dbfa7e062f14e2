#!/usr/bin/env bash
# Starts the program against a simulated balance: a program folder beside the build, the balance
# simulator on a pseudo-terminal mapped to COM1, and a first Config.set with balance 1 on COM1.
# The simulator ends with the program, and the COM1 mapping with the simulator.
#
#   tools/run-with-simulator.sh <build folder> [program arguments]
#
# BALANCE_MODEL picks the simulated make (0..8, default 1: 德国赛多利斯1%, asked with ESC P),
# BALANCE_VALUES the weighings it gives in turn (default a few masses).
set -euo pipefail

if (($# < 1)); then
    echo "usage: $0 <build folder> [program arguments]" >&2
    exit 2
fi
build="$(cd "$1" && pwd)"
shift
program="$build/program"
executable="$build/src/app/DianZiTianPing"
simulator="$build/tools/balance-sim/balance-sim"
model="${BALANCE_MODEL:-1}"
values="${BALANCE_VALUES:-23.45;23.46;31.08;45.67;52.10;18.92}"

for needed in "$executable" "$simulator"; do
    if [[ ! -x "$needed" ]]; then
        echo "$needed is missing: build first (./build.sh run does)" >&2
        exit 1
    fi
done

# The program folder is the executable's own folder, so the executable is copied into it.
mkdir -p "$program/cfg"
cp -f "$executable" "$program/DianZiTianPing"

# The simulator reads nothing from its input; it ends when that pipe closes, that is when this
# script ends, however it ends.
coproc SIMULATOR { exec "$simulator" --model "$model" --values "$values"; }
simulator_pid=$SIMULATOR_PID
device=""
ini="$program/cfg/Workstation.ini"
original=""  # a copy of Workstation.ini as it was, or empty when there was none
mapped=""    # Workstation.ini as this script wrote it

# Takes the simulator's COM1 line out of Workstation.ini again. A file nobody has changed since
# gets back its bytes from before the start (or goes, when there was none); in a file edited
# meanwhile only the simulator's line is replaced by the operator's own COM1 line, if there was
# one, and a [Ports] header this script added goes when nothing else came under it.
unmap_simulator() {
    [[ -n "$mapped" ]] || return 0
    if [[ -e "$ini" ]] && cmp -s "$mapped" "$ini"; then
        if [[ -n "$original" ]]; then
            cp -f "$original" "$ini"
        else
            rm -f "$ini"
        fi
    elif [[ -e "$ini" ]]; then
        awk -v device="$device" -v previous="$previous_com1" -v added="$added_section" '
            /^[ \t]*\[/ {
                held = ""
                section = tolower($0); gsub(/[ \t\[\]\r]/, "", section)
                if (section == "ports" && added) { held = $0; next }
                print; next
            }
            section == "ports" {
                line = $0; sub(/\r$/, "", line)
                key = line; sub(/=.*/, "", key); gsub(/[ \t]/, "", key)
                value = line; sub(/^[^=]*=/, "", value); gsub(/^[ \t]+|[ \t]+$/, "", value)
                if (tolower(key) == "com1" && value == device) {
                    if (previous == "") next
                    $0 = previous
                }
                if (held != "") {
                    if (line !~ /[^ \t]/) next
                    print held; held = ""
                }
            }
            { print }
        ' "$ini" > "$ini.new"
        mv -f "$ini.new" "$ini"
        if [[ -z "$original" ]] && ! grep -q '[^[:space:]]' "$ini"; then
            rm -f "$ini"
        fi
    fi
    rm -f "$mapped" "$original"
    mapped=""
}

finish() {
    kill "$simulator_pid" 2>/dev/null || true
    wait "$simulator_pid" 2>/dev/null || true
    unmap_simulator
}
program_pid=""
trap finish EXIT
trap 'if [[ -n "$program_pid" ]]; then kill "$program_pid" 2>/dev/null || true; fi; exit 143' \
    TERM INT HUP

if ! read -r -t 10 device <&"${SIMULATOR[0]}" || [[ "$device" != /dev/* ]]; then
    echo "the balance simulator did not start${device:+: $device}" >&2
    exit 1
fi
echo "Simulated balance (model $model) on $device, mapped to COM1"

# COM1 is the simulator's device while it runs; every other line of Workstation.ini stays as it
# is, and the operator's own COM1 line is kept aside. A COM1 line that names a pseudo-terminal was
# left by a run of this script that was killed outright: it is dropped, not kept.
previous_com1=""
added_section=1
if [[ -e "$ini" ]]; then
    original="$(mktemp)"
    if grep -qiE '^[[:space:]]*com1[[:space:]]*=[[:space:]]*/dev/pts/' "$ini"; then
        awk '
            /^[ \t]*\[/ { section = tolower($0); gsub(/[ \t\[\]\r]/, "", section) }
            section == "ports" && tolower($0) ~ /^[ \t]*com1[ \t]*=[ \t]*\/dev\/pts\// { next }
            { print }
        ' "$ini" > "$original"
    else
        cp -f "$ini" "$original"
    fi
    previous_com1="$(awk '
        /^[ \t]*\[/ { section = tolower($0); gsub(/[ \t\[\]\r]/, "", section); next }
        section == "ports" && tolower($0) ~ /^[ \t]*com1[ \t]*=/ { print; exit }
    ' "$original")"
    if grep -qiE '^[[:space:]]*\[[[:space:]]*ports[[:space:]]*\]' "$original"; then
        added_section=0
    fi
fi
awk -v device="$device" '
    BEGIN { section = ""; done = 0 }
    /^[ \t]*\[/ {
        if (section == "ports" && !done) { print "COM1=" device; done = 1 }
        section = tolower($0); gsub(/[ \t\[\]\r]/, "", section)
        print; next
    }
    section == "ports" && tolower($0) ~ /^[ \t]*com1[ \t]*=/ { next }
    { print }
    END {
        if (section == "ports" && !done) { print "COM1=" device; done = 1 }
        if (!done) { print "[Ports]"; print "COM1=" device }
    }
' "${original:-/dev/null}" > "$ini.new"
copy="$(mktemp)"
cp -f "$ini.new" "$copy"
mapped="$copy"
mv -f "$ini.new" "$ini"

# A first Config.set: balance 1 on COM1 and card channel 11 with the simulated model's settings;
# balances 2 and 3 without a port. Positions index the settings dialog's lists.
config="$program/cfg/Config.set"
if [[ ! -e "$config" ]]; then
    # model: parity enabled, parity type, stop bits, data bits, precision, baud, sign, number,
    # unit, command codes
    case "$model" in
    0) m=(0 0 0 3 0 600 3 7 3 "27,112") ;;
    1) m=(1 0 0 2 0 1200 3 7 3 "27,80") ;;
    2 | 5) m=(1 0 0 2 1 1200 3 7 4 "27,80") ;;
    3) m=(1 1 0 2 0 2400 6 7 3 "3") ;;
    4) m=(0 0 1 3 0 2400 7 8 2 "3") ;;
    6) m=(0 0 0 3 0 1200 5 8 4 "") ;;
    7) m=(1 0 0 2 0 1200 3 7 3 "27,80") ;;
    8) m=(1 0 1 2 0 2400 3 7 4 "80,13,10") ;;
    *)
        echo "BALANCE_MODEL must be 0..8" >&2
        exit 2
        ;;
    esac
    block() { # header, port position, card channel position
        printf '%s\r\n' "$1" "$2" "$3" "${m[0]}" "${m[1]}" "${m[2]}" "${m[3]}" "${m[4]}" \
            "${m[5]}" "${m[6]}" "${m[7]}" "${m[8]}" "${m[9]}" ""
    }
    {
        block "[一号天平]" 0 0
        block "[二号天平]" -1 1
        block "[三号天平]" -1 2
        printf ' %s \r\n' "$model" "$model" "$model"
    } | iconv -f UTF-8 -t GBK > "$config.new"
    mv -f "$config.new" "$config"
    echo "Wrote $config: balance 1 on COM1"
fi

# The program runs in the background so that a signal to this script reaches it at once.
"$program/DianZiTianPing" "$@" &
program_pid=$!
status=0
ended=""
wait -n -p ended "$program_pid" "$simulator_pid" || status=$?
if [[ "$ended" == "$simulator_pid" ]]; then
    # The simulator went first: its terminal is gone, and so is the mapping.
    echo "The balance simulator ended; COM1 is no longer mapped to $device" >&2
    unmap_simulator
    status=0
    wait "$program_pid" || status=$?
fi
exit "$status"
