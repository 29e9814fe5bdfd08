#include "common/Periodo.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "common/Formats.h"

namespace periodo {
Controles armar(QDialog* d) {
    Controles c;
    auto* l = new QGridLayout(d);
    l->addWidget(new QLabel("De:", d), 0, 0);
    l->addWidget(new QLabel("A:", d), 0, 1);
    c.date1 = new QCalendarWidget(d);
    c.date1->setObjectName("date1");
    c.date2 = new QCalendarWidget(d);
    c.date2->setObjectName("date2");
    for (QCalendarWidget* cal : {c.date1, c.date2}) {
        cal->setLocale(formato::locale());
        cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    }
    l->addWidget(c.date1, 1, 0);
    l->addWidget(c.date2, 1, 1);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch();
    c.BitBtn1 = new QPushButton("Generar Reporte", d);
    c.BitBtn1->setObjectName("BitBtn1");
    // Enter while a date is being set in a calendar (its year box) finishes that date; it
    // does not print the report with the dates half set.
    c.BitBtn1->setAutoDefault(false);
    abajo->addWidget(c.BitBtn1);
    l->addLayout(abajo, 2, 0, 1, 2);
    l->setSizeConstraint(QLayout::SetFixedSize);
    return c;
}
}  // namespace periodo
