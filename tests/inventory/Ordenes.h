#pragma once
#include <QtTest>

#include "inventory/ListaAjustes.h"

// One row per column title that orders the adjustments grid: the column clicked.
inline void filasDeOrdenes() {
    QTest::addColumn<int>("columna");
    QTest::newRow("Número") << int(ListaAjustes::cNumero);
    QTest::newRow("Parte") << int(ListaAjustes::cParte);
    QTest::newRow("Familia") << int(ListaAjustes::cFamilia);
    QTest::newRow("Marca") << int(ListaAjustes::cMarca);
    QTest::newRow("Modelo") << int(ListaAjustes::cModelo);
    QTest::newRow("Año") << int(ListaAjustes::cAno);
}
