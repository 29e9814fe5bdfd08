#pragma once
#include <QWidget>

#include "common/DatosFiscales.h"

class QComboBox;

// The SAT keys of a family or a product on a 4.0 invoice, in one row: the product/service
// key (a short list of auto-parts keys with their names, or any 8 digits typed), the unit
// key (a short list, or any key typed) and the tax object. An empty key is inherited:
// `heredada` says from where ("de la familia", "predeterminada").
class CamposClavesSat : public QWidget {
  public:
    CamposClavesSat(const QString& heredada, QWidget* parent = nullptr);
    void fijar(const fiscal::ClavesSat& c);
    // What is chosen or typed: the key of a listed item, else the text as typed (trimmed,
    // in capitals for the unit), for fiscal::errorClaves to judge.
    fiscal::ClavesSat leer() const;

    QComboBox* CmbClaveProdServ;
    QComboBox* CmbClaveUnidad;
    QComboBox* CmbObjetoImp;
};
