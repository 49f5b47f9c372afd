#!/usr/bin/env bash
# Runs a built plug-in in headless Ardour 7 the way a user's session does: insert it on a track,
# load a program, set a parameter, save, reopen in a fresh process and export. Then checks what
# Ardour made of it (one instance with the track's channels), the values it reads after reopening,
# and the export against morvane-render on the same audio with the same settings.
#   run-ardour.sh <Morvane|MorvaneMC> <VST3|LV2> <bundle|installed> <morvane-render>
# With "installed" Ardour finds the plug-in where a package or `cmake --install` put it, in the
# system's folders (/usr/lib/vst3, /usr/lib/lv2), and nothing is linked into its private home.
# The harness lives beside the project (../shared/tools/ardour-hosts; MORVANE_ARDOUR_HOSTS names
# another copy). Without it or Ardour the check is skipped with exit code 77.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
harness="${MORVANE_ARDOUR_HOSTS:-$root/../shared/tools/ardour-hosts}"
edition=${1:?usage: run-ardour.sh <Morvane|MorvaneMC> <VST3|LV2> <bundle> <morvane-render>}
format=${2:?}
bundle=${3:?}
[[ $bundle == installed ]] || bundle=$(cd "$bundle" && pwd)
render=${4:?}

skip() { echo "SKIPPED: $*"; exit 77; }
[[ -x "$harness/hosts.sh" ]] || skip "the Ardour harness is not at $harness (it sits beside the project in CI)"
command -v ardour7-lua >/dev/null || skip "Ardour 7 is not installed (tools/install-deps.sh --hosts)"
command -v sox >/dev/null || skip "sox is not installed (tools/install-deps.sh --hosts)"
/usr/bin/python3 -c 'import numpy, scipy' 2>/dev/null || skip "python3-numpy and python3-scipy are not installed (tools/install-deps.sh --hosts)"

# A private home, so that Ardour sees only this build and never touches the user's plug-ins.
work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-ardour.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"

# The same settings for the host and the renderer: a program, then values on top of it. A VST3
# host sets normalised values (Out Gain spans -24..24 dB, so 0.5625 is +3 dB); LV2 ports take the
# parameter's own units, so there Attack goes back from the program's 30 ms to 25 ms as well.
program="Drum Bus Punch"
if [[ $format == VST3 ]]; then
    [[ $bundle == installed ]] || ln -s "$bundle" "$HOME/.vst3/"
    id=$edition; host_settings=(--set "Gain (dB)=0.5625"); render_settings=(--set outGain=3)
else
    [[ $bundle == installed ]] || ln -s "$bundle" "$HOME/.lv2/"
    id="https://kalvenholt.audio/lv2/$(tr '[:upper:]' '[:lower:]' <<<"$edition")"
    host_settings=(--set "Gain (dB)=3" --set "Attack (ms)=25"); render_settings=(--set outGain=3 --set attack=25)
fi
if [[ $edition == MorvaneMC ]]; then channels=6; render_edition=mc; else channels=2; render_edition=stereo; fi

# Headless Ardour 7.3 crashes now and then in its own teardown, with any plug-in (LSP's too): a
# double free in its export objects when Lua collects them, at the end of a run or between exports.
# The harness reruns a crashed run, up to eleven times. A crashed run whose verify phase got as far as
# the dry export has done all the plug-in's work, so its results count as well. Line-buffered
# output keeps the harness's report lines of such a run, which an abort would otherwise lose.
stdbuf -oL "$harness/hosts.sh" --out "$work/run" --type "$format" --nch "$channels" --seconds 2 --retries 11 \
    --preset "$program" "${host_settings[@]}" "$id" || true

completed() { grep -q '^@@ INFO exported .*/dry\.wav$' "$1/verify.log" 2>/dev/null; }
run=
for candidate in "$work/run" "$work"/run.crash*; do
    if completed "$candidate"; then run=$candidate; break; fi
done
[[ -n $run ]] || { echo "FAIL: Ardour crashed before its last export on every one of twelve runs"; exit 1; }
result=$(cat "$run/create.log" "$run/verify.log" | grep '^@@ ')

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

grep '^@@ FAIL' <<<"$result" && fail "the harness reported a failed step"
grep -q '^@@ PASS reopen' <<<"$result" || fail "the session did not reopen with the plug-in"
# One instance with the track's channels (the stereo edition adds its two sidechain inputs).
[[ $edition == Morvane ]] && inputs=4 || inputs=$channels
grep -Eq "^@@ INFO plugin .*plugin ins $inputs outs $channels; .*count 1;" <<<"$result" \
    || fail "Ardour did not make one $inputs-in/$channels-out instance: $(grep '^@@ INFO plugin ' <<<"$result")"

# Values the host reads after reopening.
reads() { grep -Eq "^@@ INFO param-reopened #[0-9]+ '$1'=$2 " <<<"$result" || fail "after reopening Ardour reads $(grep -E "^@@ INFO param-reopened #[0-9]+ '$1'" <<<"$result" || echo "no '$1'"), not $2"; }
if [[ $format == LV2 ]]; then reads 'Gain \(dB\)' 3; reads 'Attack \(ms\)' 25; else reads 'Gain \(dB\)' 0.5625; fi

# The export against the renderer on the dry export of the same track.
if [[ -f "$run/out/wet.wav" && -f "$run/out/dry.wav" ]]; then
    "$render" --edition "$render_edition" --preset "$program" "${render_settings[@]}" \
        "$run/out/dry.wav" "$work/reference.wav"
    comparison=$(/usr/bin/python3 "$harness/analyze.py" null "$work/reference.wav" "$run/out/wet.wav")
    echo "$comparison"
    read -r lag residual < <(sed -n 's/^RESULT lag=\(\S*\) residual_lag0_db=\(\S*\)$/\1 \2/p' <<<"$comparison")
    if [[ ${lag:-x} != 0 ]] || ! awk -v r="${residual:-0}" 'BEGIN { exit !(r <= -90) }'; then
        fail "the export differs from morvane-render (lag ${lag:-?}, residual ${residual:-?} dB; at most -90 dB at lag 0 passes)"
    fi
else
    fail "Ardour exported no wet and dry files"
fi

((failures == 0)) && echo "PASS: $edition $format in Ardour"
exit $((failures > 0))
