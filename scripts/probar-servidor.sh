#!/usr/bin/env bash
# Runs the built suite on a PostgreSQL server: a throwaway cluster on loopback made by
# pg_virtualenv (Debian's postgresql-common) in a private temporary folder, so that runs
# never collide, stopped and removed afterwards, even when a
# test fails. Extra arguments go to ctest (e.g. -R cobranza).
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${REFA_BUILD:-$RAIZ/build}"
cd "$BUILD"
# shellcheck disable=SC2016
exec pg_virtualenv -t bash -c '
  export REFA_PRUEBAS_PG="host=$PGHOST port=$PGPORT user=$PGUSER"
  # How the test of a dropped server restarts this cluster.
  export REFA_PRUEBAS_PG_REINICIO="pg_ctlcluster $PGVERSION regress restart"
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 300 "$@"
' probar-servidor "$@"
