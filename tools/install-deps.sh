#!/bin/sh
# Installs what building, running and testing need, from Debian 12 packages only.
set -e
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
$SUDO sh -c 'apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  build-essential cmake ninja-build ccache pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0 xvfb xauth libx11-dev libxtst6 libxdamage-dev \
  glslang-dev glslang-tools spirv-tools libspirv-cross-c-shared-dev spirv-cross \
  libopenal-dev libvorbis-dev libogg-dev libbackward-cpp-dev libdw-dev libglm-dev libbullet-dev \
  libfreetype-dev fonts-dejavu-core libpugixml-dev python3'
