#!/usr/bin/env bash
# Installs the Debian packages Domovia builds, tests and runs with. Idempotent: a second run installs nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkgconf python3
  qtbase5-dev qtbase5-private-dev qtdeclarative5-dev qml-module-qtquick2 qml-module-qtquick-window2
  qtquickcontrols2-5-dev qml-module-qtquick-controls2 qml-module-qtquick-layouts
  libprotobuf-dev protobuf-compiler libboost-dev libglew-dev libglu1-mesa-dev libfreetype-dev
  libquazip1-qt5-dev zlib1g-dev liblzma-dev qt5-image-formats-plugins libwebp-dev libpng-dev libjpeg-dev
  libpolyclipping-dev
  libqt5svg5-dev desktop-file-utils appstream
  qtkeychain-qt5-dev libsecret-1-0 gnome-keyring dbus-daemon locales openssl
  xvfb xauth libgl1-mesa-dri mesa-utils xdotool x11-xserver-utils imagemagick assimp-utils
  xdg-utils dbus dbus-bin
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 clang-tidy-14 libclang-rt-14-dev libfuzzer-14-dev
  fonts-dejavu-core fonts-noto-core fonts-noto-cjk
  sweethome3d-furniture
)
# The embedded web view (the print order's payment page) and the tests' trust of their own
# certificate authority in it; installed without recommends, which would bring a whole init
# system and network daemons.
lean_packages=(qtwebengine5-dev qml-module-qtwebengine libnss3-tools)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
lean_missing=()
for p in "${lean_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || lean_missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ] && [ ${#lean_missing[@]} -eq 0 ]; then
  echo "install-deps: all $(( ${#packages[@]} + ${#lean_packages[@]} )) packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]} ${lean_missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -q
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
fi
if [ ${#lean_missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${lean_missing[@]}"
fi
