#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program on the store's database
# (created with the administrator user on first start). Options are passed on:
#   scripts/ejecutar.sh --datos /srv/refaccionaria
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
instalar
# The program and its command line only: the tests are built by scripts/probar.sh.
OBJETIVOS="refaccionaria refaccionaria-cli" compilar
# The demonstration store invoices through the provider's stand-in, started beside it.
if [[ " $* " == *" --demo "* ]]; then
  PROVEEDOR="$RAIZ/tests/invoicing/proveedor/proveedor_prueba.py"
  ESTADO="$BUILD/proveedor-demo"
  if /usr/bin/python3 "$PROVEEDOR" --estado "$ESTADO" --iniciar; then
    export REFA_PROVEEDOR_PRUEBA="$ESTADO/estado.json"
    trap '/usr/bin/python3 "$PROVEEDOR" --estado "$ESTADO" --detener >/dev/null 2>&1' EXIT
  fi
  "$BUILD/refaccionaria" "$@"
  exit $?
fi
exec "$BUILD/refaccionaria" "$@"
