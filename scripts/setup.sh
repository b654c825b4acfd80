#!/usr/bin/env bash
# Installs, with apt-get, only the Debian packages the build needs that are missing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  libjavascriptcoregtk-4.1-dev libcurl4-openssl-dev nlohmann-json3-dev
  libpango1.0-dev libcairo2-dev libpng-dev libjpeg-dev libharfbuzz-dev libfontconfig-dev
  libbox2d-dev
  clang libclang-rt-dev
  fonts-dejavu fonts-noto-color-emoji
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
