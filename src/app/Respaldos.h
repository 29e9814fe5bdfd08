#pragma once
#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

// "Respaldar y Restaurar": the administrator backs the whole store up into a folder of
// their choice, restores it from an archive, and turns the daily automatic backup on or off.
class TFrmRespaldos : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmRespaldos(QWidget* parent = nullptr);

  private:
    void btnRespaldarClick();
    void btnRestaurarClick();
    void chkRespaldoDiarioClick(bool activo);
    void avance(int porcentaje, const QString& paso);
    bool cerrarOtrasVentanas();
    // Where the choosers open: the last folder used while it exists, else the data folder's
    // "Respaldos".
    QString carpetaPropuesta() const;

    QPushButton* btnRespaldar;
    QPushButton* btnRestaurar;
    QCheckBox* chkRespaldoDiario;
    QLabel* lblCarpetaDiaria;
    QLabel* lblPaso;
    QProgressBar* pbAvance;
};

#include "db/CopiaArchivo.h"

namespace app {
// The day's automatic backup, started once the main window is shown: it runs in the
// background on a connection of its own, copying the database a little at a time with
// pauses between steps, so that neither the start nor a sale waits for it. A failure is
// told but does not stop the program.
void respaldoDelDia(QWidget* padre);
// Before the program ends: stops a daily backup still copying the database (the next start
// makes it again) and waits for the background work to end.
void terminarRespaldoDelDia();
// The pace of the background copy: pages per step and the pause between steps.
respaldo::Pasos pasosDelRespaldoDelDia();
}  // namespace app
