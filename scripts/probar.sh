#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (offscreen, no display needed):
# once on the embedded database, then once more on a PostgreSQL server (a throwaway
# cluster on loopback that pg_virtualenv creates and removes).
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
instalar
instalar "${PAQUETES_PRUEBAS[@]}"
compilar -DREFA_WERROR=ON
cd "$BUILD"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 300
"$RAIZ/scripts/probar-servidor.sh"
