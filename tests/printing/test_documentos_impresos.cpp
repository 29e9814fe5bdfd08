#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <tuple>

#include "TestSupport.h"
#include "common/Ajuste.h"
#include "credit/Cobranza.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Sql.h"
#include "inventory/ReglasAjustes.h"
#include "pos/Anulaciones.h"
#include "pos/GuardarVenta.h"
#include "pos/TicketsVenta.h"
#include "printing/Report.h"
#include "printing/Revision.h"
#include "reports/Informes.h"

// The main documents as they land on paper, with the longest names and the largest amounts
// a store has: every text fits its box, no two texts print over each other, and the page
// matches its golden text (each text with its box, to a tenth of a millimetre).
// REFA_GOLDEN_ESCRIBIR=1 rewrites the golden files after a wanted change of a layout.
class TestDocumentosImpresos : public QObject {
    Q_OBJECT
  private slots:
    void documentoSeLeeBien_data();
    void documentoSeLeeBien();
    void corteConLosMayoresImportes();
};

namespace {

const char* const kParte = "BALATA DELANTERA REMANUFACTURADO CERAMICA ALTO DESEMPEÑO";
const char* const kFiscal =
    "REFACCIONES Y SERVICIOS AUTOMOTRICES DEL BAJIO, OCCIDENTE Y PACIFICO DE GUADALAJARA, "
    "SOCIEDAD ANONIMA DE CAPITAL VARIABLE";

// A store holding one of each document, its amounts at the top of what a store charges.
struct Tienda {
    TiendaDePrueba t;
    int cliente = 0, contado = 0, credito = 0, traspaso = 0, grande = 0, chico = 0;
    qlonglong pago = 0;

    Tienda() {
        const int marca = t.marca("VOLKSWAGEN");
        const int modelo = t.modelo(marca, "JETTA CLASICO GLI");
        grande = t.producto(QString::fromUtf8(kParte), 123456.78, 90000, 100, marca, modelo);
        chico = t.producto("REMANUFACTURADOREMANUFACTURADO", 100000, 50000, 100, marca, modelo);
        cliente = t.cliente("TRANSPORTES DE CARGA Y PAQUETERIA EXPRESS DEL CENTRO", true, 99999999, 30);
        db::ejecutar("update tblcat_clientes set NombreFiscal = :n where Id = :id",
                     {{"n", QString::fromUtf8(kFiscal)}, {"id", cliente}});

        pos::LineaTicket a;
        a.clave = grande;
        a.cantidad = "80";
        a.parte = QString::fromUtf8(kParte);
        a.marca = "VOLKSWAGEN";
        a.modelo = "JETTA CLASICO GLI";
        a.ano = "2005-2010";
        a.precio = 123456.78;
        pos::LineaTicket b = a;
        b.clave = chico;
        b.cantidad = "1";
        b.parte = "REMANUFACTURADOREMANUFACTURADO";
        b.precio = 100000;

        pos::DatosVenta v;
        v.ticket = {a, b};
        contado = pos::guardarVenta(v, "CAJA1");
        v.credito = true;
        v.cliente = cliente;
        v.diasCredito = 30;
        credito = pos::guardarVenta(v, "CAJA1");
        traspaso = pos::guardarTraspaso({a, b}, "CAJA1");
        pago = cobranza::pagar(cliente, Money::fromDouble(1234567.89)).numero;
    }

    // Both products below their minimum, with a supplier's code of the widest kind, for the
    // purchase suggestion.
    void porResurtir() {
        db::ejecutar("update tblcat_productos set Minimo = 99999, Maximo = 99999, CodigoParte = :c",
                     {{"c", "BR-99999-XL"}});
    }

    // Both products returned today from an earlier day's sale, for the cash closing.
    void devoluciones() {
        for (const auto& [producto, cantidad, precio] :
             {std::tuple{grande, 80, 123456.78}, std::tuple{chico, 1, 100000.0}})
            db::ejecutar(
                "insert into tblctrl_kardexdevoluciones (Fecha, Producto, Cantidad, Precio, Costo, Total, "
                "Documento) values (:f, :p, :c, :pr, 0, :t, 99999999)",
                {{"f", dialecto::fecha(reloj::ahora())},
                 {"p", producto},
                 {"c", cantidad},
                 {"pr", precio},
                 {"t", precio * cantidad}});
    }

    // Changes of stock, cost and price at the top of what a store keeps, the change of the
    // issue that ran together ($2,058.08 to $2,778.41) and a stock with decimals.
    void cambios() {
        struct Cambio {
            int producto;
            QVariant existencia[2], costo[2], precio[2];
            QString pantalla;
        };
        const Cambio todos[] = {
            {grande, {4, 7}, {2058.08, 2058.08}, {2058.08, 2778.41}, ajustes::pantallaPrecios()},
            {chico,
             {-9999999, 9999999},
             {9999999.99, 9999999.99},
             {9999999.99, 9999999.99},
             ajustes::pantallaAjustesRapidos()},
            {grande, {1234567.5, 0.25}, {QVariant(), 0.5}, {1000, QVariant()}, ajustes::pantallaProductos()},
        };
        for (const Cambio& c : todos) {
            QVariantMap p = ajustes::quienCuando(c.pantalla);
            p.insert({{"producto", c.producto},
                      {"ea", c.existencia[0]},
                      {"en", c.existencia[1]},
                      {"ca", c.costo[0]},
                      {"cn", c.costo[1]},
                      {"pa", c.precio[0]},
                      {"pn", c.precio[1]}});
            db::ejecutar(
                "insert into tbl_hist_ajustes (Producto, ExistenciaAnterior, ExistenciaNueva, CostoAnterior, "
                "CostoNuevo, PrecioAnterior, PrecioNuevo, Usuario, Estacion, Fecha, Pantalla) values "
                "(:producto, "
                ":ea, :en, :ca, :cn, :pa, :pn, :usuario, :estacion, :fecha, :pantalla)",
                p);
        }
    }
};

// Each text with its box, page by page, as the golden files keep them.
QString textoConCajas(const rpt::Documento& d) {
    QStringList r;
    for (int p = 0; p < d.paginas.size(); ++p) {
        r << QString("== página %1 (%2 x %3)")
                 .arg(p + 1)
                 .arg(d.paginas[p].tamano.width(), 0, 'f', 1)
                 .arg(d.paginas[p].tamano.height(), 0, 'f', 1);
        for (const rpt::BandaImpresa& b : d.paginas[p].bandas)
            for (const rpt::ItemImpreso& i : b.items)
                if (i.tipo == rpt::Elemento::Texto)
                    r << QString("%1 %2 %3 %4 | %5")
                             .arg(i.rect.x(), 5, 'f', 1)
                             .arg(i.rect.y(), 5, 'f', 1)
                             .arg(i.rect.width(), 5, 'f', 1)
                             .arg(i.rect.height(), 4, 'f', 1)
                             .arg(i.texto);
    }
    return r.join('\n') + '\n';
}

}  // namespace

void TestDocumentosImpresos::documentoSeLeeBien_data() {
    QTest::addColumn<QString>("documento");
    QTest::newRow("nota de venta de contado") << "contado";
    QTest::newRow("nota de venta a crédito con pagaré") << "credito";
    QTest::newRow("traspaso") << "traspaso";
    QTest::newRow("recibo de cancelación") << "cancelacion";
    QTest::newRow("recibo de devolución") << "devolucion";
    QTest::newRow("recibo de pago") << "pago";
    QTest::newRow("estado de cuenta") << "estado";
    QTest::newRow("sugerencia de pedido") << "sugerencia";
    QTest::newRow("sugerencia de pedido por proveedor") << "sugerenciaproveedor";
    QTest::newRow("cambios de existencias, costos y precios") << "cambios";
    QTest::newRow("corte de caja") << "corte";
}

void TestDocumentosImpresos::documentoSeLeeBien() {
    QFETCH(QString, documento);
    Tienda s;
    rpt::Trabajo t;
    if (documento == "contado") t = pos::trabajoNotaDeVenta(s.contado);
    if (documento == "credito") t = pos::trabajoNotaDeVenta(s.credito);
    if (documento == "traspaso") t = pos::trabajoTraspaso(s.traspaso);
    if (documento == "cancelacion") t = pos::reciboAnulacion(s.contado, pos::Anulacion::Cancelacion);
    if (documento == "devolucion") t = pos::reciboAnulacion(s.contado, pos::Anulacion::Devolucion);
    if (documento == "pago") t = cobranza::reciboDePago(s.pago);
    if (documento == "estado") t = cobranza::estadoDeCuenta(s.cliente);
    if (documento.startsWith("sugerencia")) {
        s.porResurtir();
        t = documento == "sugerencia" ? reportes::sugerenciaPedido() : reportes::sugerenciaPedidoxproveedor();
    }
    if (documento == "cambios") {
        s.cambios();
        t = ajustes::reporteDeCambios(reloj::hoy(), reloj::hoy());
    }
    if (documento == "corte") {
        s.devoluciones();
        t = reportes::corteCaja(reloj::hoy());
    }
    const rpt::Documento d = rpt::componer(t);
    QVERIFY(!d.paginas.isEmpty());
    // REFA_DOCUMENTOS_PDF=<folder> also writes each document as a PDF, to look at it.
    if (const QString carpeta = qEnvironmentVariable("REFA_DOCUMENTOS_PDF"); !carpeta.isEmpty())
        QVERIFY(rpt::exportarPdf(d, QDir(carpeta).filePath(documento + ".pdf")));

    const QStringList defectos = rpt::defectos(d);
    if (!defectos.isEmpty()) qWarning("%s", qPrintable(defectos.join('\n')));
    QVERIFY(defectos.isEmpty());

    const QString obtenido = textoConCajas(d);
    const QString archivo = QString(REFA_GOLDEN) + "/" + documento + ".txt";
    if (qEnvironmentVariableIntValue("REFA_GOLDEN_ESCRIBIR") == 1) {
        QFile f(archivo);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(obtenido.toUtf8());
    }
    QFile f(archivo);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(archivo));
    const QString esperado = QString::fromUtf8(f.readAll());
    if (obtenido != esperado) {
        const QStringList a = esperado.split('\n'), b = obtenido.split('\n');
        for (int i = 0; i < std::max(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i)) {
                qWarning("line %d\n expected: %s\n actual:   %s", i + 1, qPrintable(a.value(i)),
                         qPrintable(b.value(i)));
                break;
            }
    }
    QCOMPARE(obtenido, esperado);
}

void TestDocumentosImpresos::corteConLosMayoresImportes() {
    // Every amount of the cash closing, at the widest a store's amounts reach, still fits its
    // box without touching the texts beside it.
    Tienda s;
    s.devoluciones();
    rpt::Documento d = rpt::componer(reportes::corteCaja(reloj::hoy()));
    static const QRegularExpression importe(R"(\$[0-9,]+\.[0-9]{2})");
    int cambiados = 0;
    for (rpt::PaginaImpresa& p : d.paginas)
        for (rpt::BandaImpresa& b : p.bandas)
            for (rpt::ItemImpreso& i : b.items)
                if (i.tipo == rpt::Elemento::Texto && i.texto.contains(importe)) {
                    i.texto.replace(importe, "$99,999,999.99");
                    ++cambiados;
                }
    QVERIFY(cambiados >= 20);  // totals, subtotals, lines, payments, balances, the drawer
    const QStringList defectos = rpt::defectos(d);
    if (!defectos.isEmpty()) qWarning("%s", qPrintable(defectos.join('\n')));
    QVERIFY(defectos.isEmpty());
}

REFA_TEST_MAIN(TestDocumentosImpresos)
#include "test_documentos_impresos.moc"
