#!/usr/bin/env bash
# Installs, with apt-get, every Debian package that the build, the tests, the benchmarks and the
# fuzz targets need, skipping what is already installed. This is the one place a package is added.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config clang
  # fuzz targets that link the script runtime kit (std::source_location needs clang 15 or later)
  clang-16 libclang-rt-16-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # core runtime
  libxxhash-dev
  # script runtime kit (garbage collector)
  libgc-dev
  # JSON serializer (RapidJSON, headers only)
  rapidjson-dev
  # compression and archives
  zlib1g-dev liblz4-dev lz4 lzma-dev
  # benchmark peers only
  libbox2d-dev
  # 2D physics: polygon collider tessellation and outline union
  libglu1-mesa-dev libpolyclipping-dev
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

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
