#pragma once
#include <QWidget>

#include "db/Sql.h"

class CamposClavesSat;
class QGroupBox;
class QPushButton;
class RejillaEditable;

// "Familias": the product families with the percentage the purchase screen uses to
// suggest a new sale price; edited in a grid (Enter stores the row, Delete deletes it).
// Beneath it, the SAT keys of the chosen family's products on 4.0 invoices.
class TFrmFamilias : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmFamilias(QWidget* parent = nullptr);

    void BtnAddClick();            // "Agregar Familia"
    void BtnDeleteClick();         // "Borrar Familia"
    void FamiliasEnter();          // Enter in the grid
    void BtnGuardarClavesClick();  // "Guardar claves" of the chosen family

  private:
    void LeerFamilias(int seleccionar);
    void MostrarClaves();
    bool GuardarFamilia();

    QPushButton* BtnAdd;
    QPushButton* BtnDelete;
    RejillaEditable* Familias;
    QGroupBox* GrpClavesSat;
    CamposClavesSat* ClavesSat;
    QPushButton* BtnGuardarClaves;
    db::Consulta QFamilias{"Select * from TblCat_Familias order by Id"};
    db::Consulta QProds;
};
