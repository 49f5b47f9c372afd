#!/usr/bin/env bash
# Builds the Debian package with cpack and checks it as a user's apt would see it: its name and
# version, dependencies worked out from the binaries, the files it installs, and lintian's verdict
# (no errors). The package stays in <output folder> for check-installed-deb.sh.
#   check-deb.sh <build folder> <version> <output folder>
set -euo pipefail
build=$(cd "${1:?usage: check-deb.sh <build folder> <version> <output folder>}" && pwd)
version=${2:?}
out=${3:?}

skip() { echo "SKIPPED: $*"; exit 77; }
grep -Eq '^MORVANE_INSTALL_(VST3|LV2)_DIR:[A-Z]+=/' "$build/CMakeCache.txt" &&
    skip "this build installs its plug-ins into absolute folders, which a package cannot hold"
command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null || skip "dpkg-dev is not installed (tools/install-deps.sh)"

# cpack writes the build's install_manifest.txt: keep the one of a real install there.
manifest="$build/install_manifest.txt"
saved=$(mktemp)
if [[ -f $manifest ]]; then cp -p "$manifest" "$saved"; else rm -f "$saved"; fi
trap 'if [[ -f $saved ]]; then mv -f "$saved" "$manifest"; else rm -f "$manifest"; fi' EXIT

rm -rf "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out.log" 2>&1 || { cat "$out.log"; exit 1; }
rm -rf "$out/_CPack_Packages"
deb="$out/morvane_${version}_amd64.deb"
[[ -f $deb ]] || { echo "FAIL: no $(basename "$deb") in $(ls "$out")"; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == morvane && $(field Version) == "$version" && $(field Architecture) == amd64 ]] ||
    fail "the package is $(field Package) $(field Version) $(field Architecture), not morvane $version amd64"

# Dependencies come from the binaries (dpkg-shlibdeps), with versions, and name no build package.
depends=$(field Depends)
echo "Depends: $depends"
for library in 'libc6 (>= ' 'libstdc++6 (>= ' 'libfreetype6 (>= ' 'libflac12 (>= ' 'libasound2 (>= ' 'libgl1' libx11-6; do
    grep -qF -- "$library" <<<"$depends" || fail "Depends lacks $library"
done
grep -qE -- '-dev\b' <<<"$depends" && fail "Depends names a development package"

# The files: plug-ins where hosts look under /usr, the programs, their desktop entries and man page.
contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for file in ./usr/lib/vst3/Morvane.vst3/Contents/x86_64-linux/Morvane.so \
            ./usr/lib/vst3/MorvaneMC.vst3/Contents/x86_64-linux/MorvaneMC.so \
            ./usr/lib/lv2/Morvane.lv2/dsp.ttl ./usr/lib/lv2/MorvaneMC.lv2/libMorvaneMC.so \
            ./usr/bin/Morvane ./usr/bin/MorvaneMC ./usr/bin/morvane-render \
            ./usr/share/applications/morvane.desktop ./usr/share/man/man1/morvane-render.1.gz \
            ./usr/share/doc/morvane/copyright ./usr/share/doc/morvane/changelog.gz; do
    grep -qxF -- "$file" <<<"$contents" || fail "the package lacks $file"
done
stray=$(grep -vE '^\./usr/(bin|lib/vst3|lib/lv2|share/(applications|icons|man|doc))(/|$)|^\./(usr/(lib|share)?/?)?$' <<<"$contents" || true)
[[ -z $stray ]] || fail "the package holds unexpected files: $(tr '\n' ' ' <<<"$stray")"

if command -v lintian >/dev/null; then
    lintian --fail-on error --tag-display-limit 0 "$deb" | tee "$out/lintian.log" || fail "lintian reports errors"
else
    echo "lintian is not installed (tools/install-deps.sh): not checked"
fi

((failures == 0)) || exit 1
echo "PASS: $(basename "$deb") has the files, dependencies and version expected"
