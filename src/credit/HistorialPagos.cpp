/*
 * Asks for two dates and prints a customer's payment history for that period through
 * cobranza::historialDePagos. mostrar must set the customer before the dialog runs. The print
 * button refuses when no customer is set, and otherwise prints and closes the dialog.
 */
#include "credit/HistorialPagos.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPushButton>

#include "common/Periodo.h"
#include "common/Seams.h"
#include "credit/Cobranza.h"
#include "printing/Report.h"

TFrmHistorialPagos::TFrmHistorialPagos(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmHistorialPagos");
    setWindowTitle(QString::fromUtf8("Historial de Pagos"));

    const periodo::Controles c = periodo::armar(this);
    date1 = c.date1;
    date2 = c.date2;
    BitBtn1 = c.BitBtn1;
    for (QCalendarWidget* cal : {date1, date2}) cal->setSelectedDate(QDate(2008, 12, 17));

    connect(BitBtn1, &QPushButton::clicked, this,
            [this] { ui::protegido([this] { BitBtn1Click(); }, this); });
}

void TFrmHistorialPagos::keyPressEvent(QKeyEvent* e) {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    QWidget* f = focusWidget();
    // Enter inside a calendar moves focus off its inner box and back onto the calendar, so the
    // typed date is taken before any print.
    if (enter && f && (date1->isAncestorOf(f) || date2->isAncestorOf(f))) {
        f->clearFocus();  // commits what was typed in the calendar's own boxes
        (date1->isAncestorOf(f) ? date1 : date2)->setFocus();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

int TFrmHistorialPagos::mostrar(int cliente) {
    cliente_ = cliente;
    return ui::ejecutar(this);
}

void TFrmHistorialPagos::BitBtn1Click() {
    if (cliente_ == 0) {
        ui::mensaje("Primero carga un cliente en Control de Crédito, gracias", this);
        return;
    }
    // The two selected dates go to the report as chosen; the dialog closes only after the report
    // call returns.
    rpt::imprimir(cobranza::historialDePagos(cliente_, date1->selectedDate(), date2->selectedDate()), this);
    accept();
}
