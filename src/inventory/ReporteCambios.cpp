#include "inventory/ReporteCambios.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "common/Formats.h"
#include "common/Seams.h"
#include "db/Clock.h"
#include "inventory/CambiosProducto.h"

TFrmReporteCambios::TFrmReporteCambios(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmReporteCambios");
    setWindowTitle(QString::fromUtf8("Reporte de Cambios"));
    auto* l = new QGridLayout(this);
    l->addWidget(new QLabel("De:", this), 0, 0);
    l->addWidget(new QLabel("A:", this), 0, 1);
    date1 = new QCalendarWidget(this);
    date1->setObjectName("date1");
    date2 = new QCalendarWidget(this);
    date2->setObjectName("date2");
    for (QCalendarWidget* c : {date1, date2}) {
        c->setLocale(formato::locale());
        c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    }
    l->addWidget(date1, 1, 0);
    l->addWidget(date2, 1, 1);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch();
    BitBtn1 = new QPushButton("Generar Reporte", this);
    BitBtn1->setObjectName("BitBtn1");
    abajo->addWidget(BitBtn1);
    l->addLayout(abajo, 2, 0, 1, 2);
    l->setSizeConstraint(QLayout::SetFixedSize);
    connect(BitBtn1, &QPushButton::clicked, this,
            [this] { ui::protegido([this] { BitBtn1Click(); }, this); });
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
