#!/usr/bin/env bash
# Installs a build into a fresh prefix as `cmake --install` does for a user, checks the tree
# (every file where hosts, desktops and man look for it, nothing else, the versions and the man
# page agreeing with the binaries), then uninstalls it and checks that nothing of it is left.
#   check-install.sh <build folder> <version>
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build=$(cd "${1:?usage: check-install.sh <build folder> <version>}" && pwd)
version=${2:?}

# A build set up for one user's plug-in folders would install into the real ~/.vst3 and ~/.lv2.
grep -Eq '^MORVANE_INSTALL_(VST3|LV2)_DIR:[A-Z]+=/' "$build/CMakeCache.txt" &&
    { echo "SKIPPED: this build installs its plug-ins into absolute folders"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-install.XXXXXX")
manifest="$build/install_manifest.txt"
# The install writes its manifest into the build folder: keep the one of a real install there.
[[ -f $manifest ]] && cp -p "$manifest" "$work/saved-manifest"
restore() {
    if [[ -f $work/saved-manifest ]]; then mv -f "$work/saved-manifest" "$manifest"; else rm -f "$manifest"; fi
    rm -rf "$work"
}
trap restore EXIT

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
cp "$manifest" "$work/manifest"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expected=(
    bin/Morvane bin/MorvaneMC bin/morvane-render
    lib/vst3/Morvane.vst3/Contents/x86_64-linux/Morvane.so
    lib/vst3/MorvaneMC.vst3/Contents/x86_64-linux/MorvaneMC.so
    lib/lv2/Morvane.lv2/{libMorvane.so,manifest.ttl,dsp.ttl,ui.ttl}
    lib/lv2/MorvaneMC.lv2/{libMorvaneMC.so,manifest.ttl,dsp.ttl,ui.ttl}
    share/applications/{morvane,morvanemc}.desktop
    share/icons/hicolor/scalable/apps/{morvane,morvanemc}.svg
    share/man/man1/morvane-render.1.gz
    share/doc/morvane/{LICENSE,copyright,guide.md,editor.png,render-plot.png,guide/init.png}
)
for file in "${expected[@]}"; do
    [[ -f $prefix/$file ]] || fail "$file is not installed"
done
for program in Morvane MorvaneMC morvane-render; do
    [[ -x $prefix/bin/$program ]] || fail "bin/$program is not executable"
done

# Nothing but these folders, and no plug-in binary marked executable: hosts load them, never run them.
stray=$(cd "$prefix" && find . -type f | grep -Ev '^\./(bin|lib/vst3/MorvaneM?C?\.vst3|lib/lv2/MorvaneM?C?\.lv2|share/(applications|icons/hicolor/scalable/apps|man/man1|doc/morvane))/' || true)
[[ -z $stray ]] || fail "unexpected files: $(tr '\n' ' ' <<<"$stray")"
find "$prefix/lib" -name '*.so' -perm /111 | grep . && fail "plug-in binaries are executable"

# Each desktop entry starts an installed program and names an installed icon.
for entry in "$prefix"/share/applications/*.desktop; do
    exec=$(sed -n 's/^Exec=//p' "$entry"); icon=$(sed -n 's/^Icon=//p' "$entry")
    [[ -x $prefix/bin/$exec ]] || fail "$(basename "$entry") starts '$exec', which is not in bin"
    [[ -f $prefix/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "$(basename "$entry") shows icon '$icon', which is not installed"
done

# One version: the renderer's, the LV2 descriptions' and the man page's are the project's.
render="$prefix/bin/morvane-render"
[[ $("$render" --version) == "morvane-render $version" ]] || fail "morvane-render --version says '$("$render" --version)', not $version"
IFS=. read -r _ minor micro <<<"$version"
for ttl in "$prefix"/lib/lv2/*.lv2/dsp.ttl; do
    grep -q "doap:revision \"$version\"" "$ttl" || fail "$ttl gives another release than $version"
    grep -q "lv2:minorVersion $minor ;" "$ttl" && grep -q "lv2:microVersion $micro ;" "$ttl" ||
        fail "$ttl gives another minor or micro version than $version"
done

# The man page is the renderer's own help: it has the version and every option --help lists.
man=$(gzip -dc "$prefix/share/man/man1/morvane-render.1.gz")
grep -q "^\.TH MORVANE-RENDER \"1\" .*\"morvane-render $version\"" <<<"$man" || fail "the man page is not of morvane-render $version"
for option in $("$render" --help | grep -oE '^  --[a-z-]+' | sort -u); do
    grep -qF -- "${option//-/\\-}" <<<"$man" || fail "the man page lacks $option"
done

# Uninstalling leaves nothing of Morvane behind.
"$root/tools/uninstall.sh" "$work/manifest" >/dev/null
left=$(cd "$prefix" && find . -type f -o -type d -iname '*morvane*')
[[ -z $left ]] || fail "the uninstall left $(tr '\n' ' ' <<<"$left")"

((failures == 0)) || exit 1
echo "PASS: the install tree is complete, versions and man page agree, and the uninstall leaves nothing"
