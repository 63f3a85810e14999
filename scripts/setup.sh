#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need; does nothing for
# packages that are already there.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    juce-modules-source
    libasound2-dev libjack-jackd2-dev jackd2 libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libgl1-mesa-dev
    libflac-dev libvorbis-dev libogg-dev zlib1g-dev libpng-dev libjpeg-dev
    libgtest-dev libbenchmark-dev
    xvfb xauth ccache
    twm xfonts-base xfonts-75dpi xfonts-100dpi xdotool x11-utils imagemagick xclip
    fonts-open-sans
    python3 fonts-dejavu-core # scripts/make-resources.sh: the click generator, the wordmark font
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
