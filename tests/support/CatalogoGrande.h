#pragma once
#include <QSqlQuery>
#include <QString>

// The vehicles and families of a large store's catalogue, for the tests that measure
// screens on tens of thousands of products: 40 brands of 25 models each (model Ids
// (brand - 1) * 25 + 1 to brand * 25) and 60 families. Runs on the caller's query, inside
// the caller's transaction.
inline void vehiculosYFamiliasDeCatalogoGrande(QSqlQuery& q) {
    for (int m = 1; m <= 40; ++m) {
        q.prepare("insert into tblcat_marcas (Marca) values (?)");
        q.addBindValue(QString("Marca %1").arg(m));
        q.exec();
        for (int o = 1; o <= 25; ++o) {
            q.prepare("insert into tblcat_modelos (Marca, Modelo) values (?, ?)");
            q.addBindValue(m);
            q.addBindValue(QString("Modelo %1-%2").arg(m).arg(o));
            q.exec();
        }
    }
    for (int f = 1; f <= 60; ++f) {
        q.prepare("insert into tblcat_familias (Familia, Porcentaje) values (?, 30)");
        q.addBindValue(QString("Familia %1").arg(f));
        q.exec();
    }
}
