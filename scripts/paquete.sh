#!/usr/bin/env bash
# Installs what is needed, builds the program alone (no tests) in its own folder and makes
# its Debian package: build-paquete/kavo-refaccionaria_<versión>_amd64.deb
# (REFA_PAQUETE_BUILD names another folder). The test build in ./build is left alone.
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
PAQUETE_BUILD="${REFA_PAQUETE_BUILD:-$RAIZ/build-paquete}"
instalar
cmake -S "$RAIZ" -B "$PAQUETE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build "$PAQUETE_BUILD" --target refaccionaria -j "$(nproc)"
cd "$PAQUETE_BUILD" && cpack -G DEB
