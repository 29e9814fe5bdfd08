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

    QPushButton* btnRespaldar;
    QPushButton* btnRestaurar;
    QCheckBox* chkRespaldoDiario;
    QLabel* lblCarpetaDiaria;
    QLabel* lblPaso;
    QProgressBar* pbAvance;
};

namespace app {
// The day's automatic backup at start-up, with its progress shown; a failure is told but
// does not stop the program.
void respaldoDelDia(QWidget* padre);
}  // namespace app
