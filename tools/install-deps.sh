#!/usr/bin/env bash
# Installs what building and testing Morvane needs on Debian 12, or the packages named as
# arguments instead (tools/bench-peers.sh uses that). Skips apt when all is present.
#   tools/install-deps.sh --hosts   also installs the host checks' packages (headless Ardour 7,
#                                   sox, numpy, scipy); without them those checks are skipped.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache git
    juce-modules-source libjuce-doc
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev libcurl4-openssl-dev libgl-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxext-dev
    libgtest-dev libgmock-dev libbenchmark-dev libebur128-dev
    lilv-utils lv2-dev
    xvfb xauth x11-utils openbox mesa-utils libgl1-mesa-dri libxtst-dev jalv jackd2
    clang libclang-rt-14-dev patch python3
    sordi help2man dpkg-dev lintian
)
host_packages=(ardour sox python3-numpy python3-scipy)

if [[ ${1:-} == --hosts ]]; then
    packages+=("${host_packages[@]}")
elif (($#)); then
    packages=("$@")
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    sudo=""
    [[ $(id -u) -eq 0 ]] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
