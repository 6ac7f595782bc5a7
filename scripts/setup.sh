#!/usr/bin/env bash
# Installs, from Debian packages, what the build and the tests need and this
# machine lacks. Idempotent: nothing is installed when nothing is missing, and
# the package lists are updated at most once.
set -euo pipefail

packages=(
  ccache mold pkg-config python3
  libboost-dev libboost-system-dev libboost-date-time-dev libboost-thread-dev libboost-regex-dev
  protobuf-compiler libprotobuf-dev
  libzmq3-dev libczmq-dev liblog4cplus-dev
  libmsgpack-cxx-dev zlib1g-dev libsqlite3-dev
  clang-14 libclang-rt-14-dev
  libfreetype-dev libfontconfig-dev libpng-dev fonts-wqy-zenhei fonts-dejavu-core
  libjpeg62-turbo-dev libgif-dev
  libcurl4-openssl-dev libssl-dev
  libwxgtk3.2-dev xvfb xauth x11-utils x11-xserver-utils imagemagick xdotool openbox wmctrl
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

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
echo "setup: installing ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
