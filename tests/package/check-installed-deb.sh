#!/usr/bin/env bash
# Installs the package check-deb.sh built with apt, as a user does, runs the Ardour host check on
# the plug-ins as Ardour finds them in the system's folders, then removes the
# package and checks that none of its files or folders is left. The package is removed however
# the run ends. Needs root (as CI runs), Ardour and the harness beside the project; skipped without.
#   check-installed-deb.sh <package folder> <version>
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
deb="$(cd "${1:?usage: check-installed-deb.sh <package folder> <version>}" && pwd)/morvane_${2:?}_amd64.deb"
harness="${MORVANE_ARDOUR_HOSTS:-$root/../shared/tools/ardour-hosts}"

skip() { echo "SKIPPED: $*"; exit 77; }
[[ $(id -u) -eq 0 ]] || skip "installing a package needs root"
[[ -f $deb ]] || skip "no package at $deb (check-deb.sh builds it)"
[[ -x "$harness/hosts.sh" ]] || skip "the Ardour harness is not at $harness (it sits beside the project in CI)"
command -v ardour7-lua >/dev/null || skip "Ardour 7 is not installed (tools/install-deps.sh --hosts)"

# Another apt run may hold the dpkg lock for a while.
apt() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q "$@"; }
installed() { dpkg-query -W -f='${Status}' morvane 2>/dev/null | grep -q "install ok installed"; }
# The marker tells a package this check installed from a user's: a run killed before its removal
# (a timeout) leaves both, and the next run removes that package first.
marker=/var/tmp/morvane-package-check
remove() { apt remove --purge morvane >/dev/null 2>&1 || dpkg --purge morvane >/dev/null 2>&1 || true; }
if [[ -e $marker ]]; then remove; rm -f "$marker"; fi
installed && skip "morvane is installed on this machine already; this check leaves a user's installation alone"

touch "$marker"
trap 'remove; rm -f "$marker"' EXIT
apt install --no-install-recommends "$deb" >/dev/null
files=$(dpkg-query -L morvane)

# Each edition in one format, together both formats: how the build's plug-ins do in Ardour the
# host tests check; here it is that Ardour finds the installed ones, and they work from there.
failures=0
for run in "Morvane VST3" "MorvaneMC LV2"; do
    status=0
    "$root/tests/host/run-ardour.sh" $run installed /usr/bin/morvane-render || status=$?
    ((status == 77)) && skip "the Ardour check cannot run here"
    ((status == 0)) || failures=$((failures + 1))
done

apt remove --purge morvane >/dev/null
left=$(while IFS= read -r path; do
    if [[ -f $path || ($path == *orvane* && -e $path) ]]; then echo "$path"; fi
done <<<"$files")
[[ -z $left ]] || { echo "FAIL: removing the package left $(tr '\n' ' ' <<<"$left")"; failures=$((failures + 1)); }

((failures == 0)) || exit 1
echo "PASS: the installed package works in Ardour from the system's folders and is removed cleanly"
