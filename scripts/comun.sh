#!/usr/bin/env bash
# Shared steps of the two commands of the README: install what the program needs from
# Debian's repositories, then configure and build it with CMake and Ninja.
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${REFA_BUILD:-$RAIZ/build}"

PAQUETES=(build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-translations-l10n
  libgl-dev libsqlite3-dev libssl-dev
  fonts-dejavu-core
  mdbtools-dev
  python3-spyne openssl
  libqt6svg6
  libarchive-dev dpkg-dev file
  libqrencode-dev zbar-tools
  libxml2-utils xsltproc python3-lxml python3-cryptography
  libpq-dev libqt6sql6-psql
  libcups2-dev
  postgresql postgresql-common
  postgresql-client
)

# The tests also read back the PDF files the program writes (their texts and their pages).
PAQUETES_PRUEBAS=(poppler-utils)

# Only the release check of the package (scripts/probar-paquete.sh) needs these.
PAQUETES_PRUEBA_PAQUETE=(mmdebstrap lintian poppler-utils)

# Installs the packages named (default: PAQUETES) that are missing.
instalar() {
  local faltan=() lista=("$@")
  [ "${#lista[@]}" -gt 0 ] || lista=("${PAQUETES[@]}")
  for p in "${lista[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltan+=("$p")
  done
  if [ "${#faltan[@]}" -gt 0 ]; then
    local SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${faltan[@]}"
  fi
}

# Extra CMake options may follow (the tests pass -DREFA_WERROR=ON). OBJETIVOS, when set,
# names the only targets built (the run command builds the program, not every test).
compilar() {
  cmake -S "$RAIZ" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  if [ -n "${OBJETIVOS:-}" ]; then
    # shellcheck disable=SC2086
    cmake --build "$BUILD" -j "$(nproc)" --target $OBJETIVOS
  else
    cmake --build "$BUILD" -j "$(nproc)"
  fi
}
