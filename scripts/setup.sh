#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev libjsoncpp-dev zlib1g-dev libuv1-dev libhttp-parser-dev
  libcurl4-openssl-dev libprotobuf-dev protobuf-compiler libpugixml-dev
  libstb-dev libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  libgumbo-dev chromium
)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
