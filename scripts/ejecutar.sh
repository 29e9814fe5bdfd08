#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program on the store's database
# (created with the administrator user on first start). Options are passed on:
#   scripts/ejecutar.sh --datos /srv/refaccionaria
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
instalar
# The program and its command line only: the tests are built by scripts/probar.sh.
OBJETIVOS="refaccionaria refaccionaria-cli" compilar
# The demonstration store invoices in CFDI 4.0 through the 4.0 provider's stand-in, started
# beside it (it checks documents against the SAT's files in ../shared/fixtures/sat); the 3.2
# service's stand-in runs too, for a store switched to 3.2 in "Datos de la Tienda".
if [[ " $* " == *" --demo "* ]]; then
  PROVEEDOR="$RAIZ/tests/invoicing/proveedor/proveedor_prueba.py"
  ESTADO="$BUILD/proveedor-demo"
  PROVEEDOR40="$RAIZ/tests/cfdi/proveedor40/proveedor40.py"
  ESTADO40="$BUILD/proveedor40-demo"
  detener() {
    /usr/bin/python3 "$PROVEEDOR" --estado "$ESTADO" --detener >/dev/null 2>&1 || true
    /usr/bin/python3 "$PROVEEDOR40" --estado "$ESTADO40" --detener >/dev/null 2>&1 || true
  }
  trap detener EXIT
  if /usr/bin/python3 "$PROVEEDOR" --estado "$ESTADO" --iniciar; then
    export REFA_PROVEEDOR_PRUEBA="$ESTADO/estado.json"
  fi
  if /usr/bin/python3 "$PROVEEDOR40" --estado "$ESTADO40" --sat "$RAIZ/../shared/fixtures/sat" --iniciar; then
    export REFA_PROVEEDOR40="$ESTADO40/estado.json"
  else
    echo "El proveedor CFDI 4.0 de prueba no arrancó: la tienda de demostración no podrá timbrar." >&2
  fi
  "$BUILD/refaccionaria" "$@"
  exit $?
fi
exec "$BUILD/refaccionaria" "$@"
