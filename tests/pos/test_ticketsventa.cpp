/*
 * Qt Test cases that drive the sales form through a test store, capture every printed document,
 * and check its layout, copy count, page size and the order of its texts. The Venta fixture seeds
 * a brand, a model and two products, then builds the form. Its agregar method enters one sale
 * line, and unico fetches the single document printed. Each test sets the store's guion (a dialog
 * callback or scripted answers) before pressing the control that needs it. The reprint case prints
 * stored sales again and compares them with the originals, and the last case checks how the amount
 * in words is built.
 */
#include <QLineEdit>
#include <QPushButton>

#include "TestSupport.h"
#include "catalog/BuscaCliente.h"
#include "common/ATexto.h"
#include "common/Formats.h"
#include "db/Sql.h"
#include "pos/Pago.h"
#include "pos/TicketsVenta.h"
#include "pos/Ventas.h"
#include "printing/Report.h"

// The printed tickets of checkout, and their reprint from the stored sale.
class TestTicketsVenta : public QObject {
    Q_OBJECT
  private slots:
    void ticketDeContado();
    void ticketDeCreditoConPagare();
    void ticketDeTraspaso();
    void reimpresionIgualALaOriginal();
    void importeConLetra();
};

namespace {
struct Venta {
    // Declared first because the initializers of marca and modelo call into it, and members are
    // built in declaration order; moving it below them would use it before it exists.
    TiendaDePrueba t{true};
    int marca = t.marca("NISAN");
    int modelo = t.modelo(marca, "TSURU");
    // Created last in the constructor, so the products already exist when the form opens.
    std::unique_ptr<TFrmVentas> v;
    Venta() {
        // Unit price 1234.56 / 2 = 617.28, so two units give the $617.28 and $1,234.56 lines
        // expected in the tickets.
        const int a = t.producto("BALATA DELANTERA", 1234.56 / 2, 300, 10, marca, modelo);
        db::ejecutar("update tblcat_productos set Ano = '00-05' where Id = :id", {{"id", a}});
        t.producto("TAPON", 0.5, 0.1, 10);
        v = std::make_unique<TFrmVentas>();
    }
    // Types a part and a quantity, then presses Return in the quantity field to add the line; the
    // description is cleared first so no text from the previous line remains.
    void agregar(const QString& parte, const QString& cantidad) {
        auto* d = control<QLineEdit>(v.get(), "TxtDescripcion");
        d->clear();
        d->setText(parte);
        auto* q = control<QLineEdit>(v.get(), "TxtCantidad");
        q->setText(cantidad);
        QTest::keyClick(q, Qt::Key_Return);
    }
    // Stops the whole run with qFatal unless exactly one document was printed, so callers can
    // always index the result.
    rpt::Documento unico() {
        const QList<rpt::Documento> d = rpt::prueba::impresos();
        if (d.size() != 1) qFatal("%d documents printed", int(d.size()));
        return d[0];
    }
};
}  // namespace

namespace {
// The expected texts appear in this order (other texts may come between them).
bool enOrden(const QStringList& textos, const QStringList& esperados, QString* falta) {
    // One index moves forward through textos, and each expected text uses up the match it finds.
    // With textos {"A","B","A"}, the list {"A","A"} matches at 0 and 2, but {"B","B"} fails with
    // falta set to "B".
    int i = 0;
    for (const QString& e : esperados) {
        while (i < textos.size() && textos[i] != e) ++i;
        if (i == textos.size()) {
            *falta = e;
            return false;
        }
        ++i;
    }
    return true;
}
// The do/while(0) wrapper makes the macro act as one statement; QVERIFY2 ends the test function
// when the check fails.
#define EN_ORDEN(textos, ...)                                                                            \
    do {                                                                                                 \
        QString falta;                                                                                   \
        QVERIFY2(enOrden(textos, __VA_ARGS__, &falta), qPrintable("missing or out of order: " + falta)); \
    } while (0)

// Header texts placed before every expected list below.
const QStringList kTienda{"KAVO Refaccionaria", "Casa Tolvane"};
}  // namespace

void TestTicketsVenta::ticketDeContado() {
    Venta s;
    s.agregar("BALATA", "2");
    s.agregar("TAPON", "3");
    // Runs when the checkout dialog opens during the BitBtn7 click, so it must be set before that
    // click; it presses BitBtn1 and returns the dialog's result.
    s.t.guion.dialogo = [](QDialog* d) {
        d->findChild<QPushButton*>("BitBtn1")->click();
        return d->result();
    };
    control<QPushButton>(s.v.get(), "BitBtn7")->click();
    const rpt::Documento d = s.unico();
    QCOMPARE(d.layout, QString("RvTicket"));
    QCOMPARE(d.copias, 1);
    QCOMPARE(d.paginas.value(0).tamano.width(), 76.2);
    QVERIFY(d.paginas.value(0).tamano.height() >= 127);
    EN_ORDEN(d.textos(),
             kTienda + QStringList{"Nota de Venta:", "No. 1", "10/01/2026 17:05:00",
                                   QString::fromUtf8("Descripción"), "Cant.", "P. Unitario", "Importe",
                                   "BALATA DELANTERA NISAN TSURU 00-05", "2", "$617.28", "$1,234.56",
                                   "TAPON   00-05", "3", "$.50", "$1.50", "Total", "$1,236.06",
                                   QString::fromUtf8("Recibí la mercancía en buen estado: ")});
    // A cash ticket must carry no promissory-note text.
    QVERIFY(!d.texto().contains(QString::fromUtf8("pagaré")));
}

void TestTicketsVenta::ticketDeCreditoConPagare() {
    Venta s;
    const int c = s.t.cliente("TALLER EL RAYO", true, 10000, 30);
    db::ejecutar("update tblcat_clientes set NombreFiscal = 'RAYO REFACCIONES SA DE CV' where Id = :id",
                 {{"id", c}});
    s.agregar("BALATA", "2");
    // Answers one scripted confirmation with yes, so the credit sale goes through.
    s.t.guion.respuestas = {true};
    QVERIFY(s.v->aceptarCredito(c));
    const rpt::Documento d = s.unico();
    QCOMPARE(d.layout, QString("RvTicketCredito"));
    // The credit ticket is printed in two copies, unlike the single cash ticket.
    QCOMPARE(d.copias, 2);
    QCOMPARE(d.paginas.value(0).tamano.width(), 76.2);
    QVERIFY(d.paginas.value(0).tamano.height() >= 165.1);
    EN_ORDEN(
        d.textos(),
        kTienda + QStringList{"Nota de Venta:",
                              "No. 1",
                              "10/01/2026 17:05:00",
                              "Cliente: TALLER EL RAYO",
                              "Cant.",
                              "P. Unitario",
                              "Importe",
                              QString::fromUtf8("Descripción"),
                              "2",
                              "$617.28",
                              "$1,234.56",
                              "BALATA DELANTERA NISAN TSURU 00-05",
                              "Total",
                              "$1,234.56",
                              "Yo RAYO REFACCIONES SA DE CV",
                              QString::fromUtf8("pagaré incondicionalmente"),
                              "la cantidad de:",
                              "$1,234.56(MIL DOSCIENTOS TREINTA Y CUATRO Pesos CON CINCUENTA Y SEIS Pesos)",
                              "En base a las condiciones ",
                              "de Venta",
                              "Nombre:________________________",
                              "Firma:______________________________"});
}

void TestTicketsVenta::ticketDeTraspaso() {
    Venta s;
    s.agregar("TAPON", "4");
    s.t.guion.respuestas = {true};
    control<QPushButton>(s.v.get(), "BitBtn6")->click();
    const rpt::Documento d = s.unico();
    QCOMPARE(d.layout, QString("RvTicket2"));
    QCOMPARE(d.copias, 1);
    QVERIFY(d.paginas.value(0).tamano.height() >= 114.3);
    // The transfer number is read back from the table, so the expected "No." matches whatever Id
    // the database assigned.
    const int id = db::valorUnico("select Id from tblctrl_saldostraspasos").toInt();
    EN_ORDEN(d.textos(),
             kTienda + QStringList{"Traspaso:", "No. " + QString::number(id), "10/01/2026 17:05:00", "Cant.",
                                   "P. Unitario", "Importe", QString::fromUtf8("Descripción"), "4", "$.50",
                                   "$2.00", "TAPON   00-05", "Total", "$2.00"});
    QVERIFY(!d.texto().contains("Nota de Venta:"));
}

void TestTicketsVenta::reimpresionIgualALaOriginal() {
    Venta s;
    const int c = s.t.cliente("TALLER EL RAYO", true, 10000, 30);
    s.agregar("BALATA", "1");
    s.t.guion.respuestas = {true};
    QVERIFY(s.v->aceptarCredito(c));
    s.agregar("TAPON", "2");
    s.t.guion.dialogo = [](QDialog* d) {
        d->findChild<QPushButton*>("BitBtn1")->click();
        return d->result();
    };
    control<QPushButton>(s.v.get(), "BitBtn7")->click();
    const QList<rpt::Documento> originales = rpt::prueba::impresos();
    // First the credit sale, then the cash sale, in print order.
    QCOMPARE(originales.size(), 2);

    // Clears the captured documents so that only the reprints are counted next.
    rpt::prueba::limpiar();
    pos::imprimirNotaDeVenta(1);
    pos::imprimirNotaDeVenta(2);
    pos::imprimirNotaDeVenta(99);  // no such sale: nothing
    const QList<rpt::Documento> copias = rpt::prueba::impresos();
    QCOMPARE(copias.size(), 2);
    // Compared by index, so the reprints must come out in the same order as the calls above.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(copias[i].layout, originales[i].layout);
        QCOMPARE(copias[i].copias, originales[i].copias);
        QCOMPARE(copias[i].textos(), originales[i].textos());
    }
    // The three strings must reach the job as its Nombre, Direccion and Telefono parameters.
    const rpt::Trabajo t = pos::trabajoNotaDeVenta(2, {"JUAN", "CALLE 1", "555"});
    QCOMPARE(t.parametros.value("Nombre"), QString("JUAN"));
    QCOMPARE(t.parametros.value("Direccion"), QString("CALLE 1"));
    QCOMPARE(t.parametros.value("Telefono"), QString("555"));
}

void TestTicketsVenta::importeConLetra() {
    TiendaDePrueba t;
    // The test expects 12345600 units, which is 1234.56 times 10,000, to spell the same amount as
    // 1234.56, formatted as currency with the words in parentheses.
    QCOMPARE(pos::conLetra(Money::fromDouble(1234.56)),
             QString("$1,234.56(MIL DOSCIENTOS TREINTA Y CUATRO Pesos CON CINCUENTA Y SEIS Pesos)"));
    QCOMPARE(pos::conLetra(Money::fromDouble(1234.56)),
             formato::moneda(1234.56) + "(" +
                 ImporteConLetra(Money::fromUnits(12345600), 1, 1, FormaLetra::Ticket) + ")");
}

REFA_TEST_MAIN(TestTicketsVenta)
#include "test_ticketsventa.moc"
