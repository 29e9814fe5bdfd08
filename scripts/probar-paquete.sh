#!/usr/bin/env bash
# Proves the Debian package on a clean system; run it before every release (it is not part
# of CI: a new Debian root takes longer than CI allows).
#   1. builds the package (scripts/paquete.sh), unless REFA_DEB names one already built;
#   2. lintian: no errors;
#   3. makes a minimal Debian 12 root (mmdebstrap), installs the package into it with
#      apt-get as a store's PC would, and, as a user who is not root, runs
#      `refaccionaria --muestra-impresion` offscreen with PDF output, then checks the PDF.
# Downloaded packages are kept in ~/.cache/kavo-refaccionaria/apt (REFA_CACHE) for the next
# run. Needs root (mmdebstrap's root mode) and Debian's repositories.
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
instalar "${PAQUETES_PRUEBA_PAQUETE[@]}"

DEB="${REFA_DEB:-}"
if [ -z "$DEB" ]; then
  bash "$RAIZ/scripts/paquete.sh"
  DEB="$(ls -t "${REFA_PAQUETE_BUILD:-$RAIZ/build-paquete}"/kavo-refaccionaria_*_amd64.deb | head -n1)"
fi
DEB="$(realpath "$DEB")"
NOMBRE="$(basename "$DEB")"
echo "== paquete: $DEB"

echo "== lintian"
lintian --fail-on error "$DEB"

CACHE="${REFA_CACHE:-$HOME/.cache/kavo-refaccionaria}/apt"
mkdir -p "$CACHE"
SALIDA="$(mktemp -d)"
trap 'rm -rf "$SALIDA"' EXIT

echo "== instalación en un Debian 12 mínimo"
mmdebstrap --variant=apt --include=passwd --skip=essential/unlink \
  --setup-hook='mkdir -p "$1"/var/cache/apt/archives/' \
  --setup-hook="sync-in '$CACHE' /var/cache/apt/archives/" \
  --customize-hook="copy-in '$DEB' /tmp" \
  --customize-hook='chroot "$1" sh -c "DEBIAN_FRONTEND=noninteractive apt-get install -y /tmp/'"$NOMBRE"'"' \
  --customize-hook="sync-out /var/cache/apt/archives '$CACHE'" \
  --customize-hook='chroot "$1" useradd --create-home cajero' \
  --customize-hook='chroot "$1" runuser -u cajero -- env -i HOME=/home/cajero PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen REFA_SALIDA_PDF=/home/cajero/impresos refaccionaria --muestra-impresion' \
  --customize-hook="sync-out /home/cajero/impresos '$SALIDA'" \
  bookworm /dev/null

PDF="$(ls "$SALIDA"/UnidadesDeMedida_*.pdf | head -n1)"
[ -s "$PDF" ] || { echo "no se escribió el PDF de muestra" >&2; exit 1; }
[ "$(head -c 5 "$PDF")" = "%PDF-" ] || { echo "$PDF no es un PDF" >&2; exit 1; }
if command -v pdftotext >/dev/null; then
  pdftotext "$PDF" - | grep -q "Unidades de Medida" || { echo "el PDF no tiene el documento de muestra" >&2; exit 1; }
fi
echo "== listo: el paquete se instala y el programa imprime en un sistema limpio"
