/*
 * Lets the clerk pick a period and print the report of stock, cost and price changes. The
 * constructor takes its two calendars and its button from periodo::armar and wires the button.
 * mostrar presets the current month up to today and runs the dialog. The click orders the two
 * dates, prints, then closes the dialog with accept.
 */
#include "inventory/ReporteCambios.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <utility>

#include "common/Conexiones.h"
#include "common/Periodo.h"
#include "common/Seams.h"
#include "db/Reloj.h"
#include "inventory/ReglasAjustes.h"

TFrmReporteCambios::TFrmReporteCambios(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmReporteCambios");
    setWindowTitle(QString::fromUtf8("Reporte de Cambios"));
    const periodo::Controles c = periodo::armar(this);
    date1 = c.date1;
    date2 = c.date2;
    BitBtn1 = c.BitBtn1;
    ui::conectar(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

int TFrmReporteCambios::mostrar() {
    const QDate hoy = reloj::hoy();
    date1->setSelectedDate(QDate(hoy.year(), hoy.month(), 1));
    date2->setSelectedDate(hoy);
    return ui::ejecutar(this);
}

void TFrmReporteCambios::BitBtn1Click() {
    QDate de = date1->selectedDate(), a = date2->selectedDate();
    if (de > a) std::swap(de, a);  // the period is the same whichever end was picked first
    rpt::imprimir(ajustes::reporteDeCambios(de, a), this);
    accept();
}
