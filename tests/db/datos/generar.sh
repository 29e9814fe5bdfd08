#!/usr/bin/env bash
# Rebuilds the store files of past releases kept here (tienda_v<version>.sqlite, and
# tienda_v<version>.pgsql for releases that could keep the store on a server) from the
# repository's history: each is made by the database code of the last commit of the main
# line at that schema version, compiled on the spot, so the file is what that release made.
#   bash tests/db/datos/generar.sh [VERSION...]
# Versions 2, 4, 5, 7 and 8 were never on the main line (the branches that numbered them
# were merged into 3, 6 and 9), so no release ever made a store of them.
# tienda_v1.sqlite is a store the first release used for months, kept as it was; it is
# not rebuilt.
set -euo pipefail
AQUI="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
RAIZ="$(git -C "$AQUI" rev-parse --show-toplevel)"
# When a release brings a new schema version, its last commit joins this list and its
# files are made with: bash tests/db/datos/generar.sh <version>
declare -A COMMIT=([3]=82a285a [6]=f594b3b [9]=6bc60e7 [10]=55855f1)
# Releases whose code could keep the store on a server.
declare -A SERVIDOR=([9]=1 [10]=1)
VERSIONES=("$@")
[ ${#VERSIONES[@]} -gt 0 ] || VERSIONES=(3 6 9 10)
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
for v in "${VERSIONES[@]}"; do
  c="${COMMIT[$v]:?no release made schema version $v}"
  d="$TMP/v$v"
  mkdir -p "$d"
  git -C "$RAIZ" archive "$c" src/db | tar -x -C "$d"
  grep -q "kVersionActual = $v;" "$d/src/db/Schema.h" || { echo "commit $c is not version $v" >&2; exit 1; }
  def=()
  [ -n "${SERVIDOR[$v]:-}" ] && def=(-DREFA_CON_SERVIDOR)
  # shellcheck disable=SC2046
  g++ -std=c++20 -O0 -fPIC "${def[@]}" -I"$d/src" $(pkg-config --cflags Qt6Core Qt6Sql) \
    "$AQUI/generar_tienda.cpp" "$d/src/db/Schema.cpp" "$d/src/db/Dialect.cpp" "$d/src/db/Password.cpp" \
    -o "$d/generar" $(pkg-config --libs Qt6Core Qt6Sql) -lcrypto
  rm -f "$AQUI/tienda_v$v.sqlite"
  "$d/generar" "$d/tienda.sqlite"
  sqlite3 "$d/tienda.sqlite" vacuum
  cp "$d/tienda.sqlite" "$AQUI/tienda_v$v.sqlite"
  if [ -n "${SERVIDOR[$v]:-}" ]; then
    # A throwaway cluster; the dump keeps the store's definitions and rows as plain SQL.
    # shellcheck disable=SC2016
    pg_virtualenv bash -c '
      createdb -E UTF8 -T template0 tienda
      "$1" --servidor "host=$PGHOST port=$PGPORT user=$PGUSER password=$PGPASSWORD dbname=tienda"
      pg_dump --no-owner --no-privileges --no-comments --inserts -d tienda |
        grep -v -e "^--" -e "^SET " -e "^SELECT pg_catalog.set_config" -e "^$" -e "^\\\\" > "$2"
    ' generar "$d/generar" "$AQUI/tienda_v$v.pgsql"
  fi
  echo "tienda_v$v from $c"
done
