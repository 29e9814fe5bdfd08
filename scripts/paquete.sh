#!/usr/bin/env bash
# Installs what is needed, builds the program and makes its Debian package:
#   build/kavo-refaccionaria_<versión>_amd64.deb
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
instalar
cmake -S "$RAIZ" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" --target refaccionaria -j "$(nproc)"
cd "$BUILD" && cpack -G DEB
