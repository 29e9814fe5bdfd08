#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;

// The small window shown while a call to the invoicing provider runs: modal, so the
// counter's work waits for the answer, and painted while the call's event loop turns.
class TFrmEspera : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmEspera(QWidget* parent = nullptr);
    QLabel* lblmensaje;
    QProgressBar* barra;

  protected:
    void closeEvent(QCloseEvent* e) override;  // it goes away with the answer, not before
    void keyPressEvent(QKeyEvent* e) override;
};
