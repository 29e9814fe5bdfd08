#pragma once
#include <QDialog>
#include <functional>

class QListWidget;
class QPushButton;

// "Abrir Compras": the purchases saved under a name; opens one into the purchase screen
// or deletes it. Created once and reused.
class TFrmAbrirCompras : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmAbrirCompras(QWidget* parent = nullptr);
    // What opening a name does for the caller; true when it was opened.
    using Accion = std::function<bool(const QString& nombre)>;
    int mostrar(Accion abrir);
    void recargar();  // the saved names, in order

    void BitBtn5Click();  // "Abrir Archivo"
    void BitBtn1Click();  // "Borrar Archivo"

  protected:
    bool event(QEvent* e) override;

  private:
    QString seleccionado() const;

    QListWidget* LstCompras;
    QPushButton* BitBtn5;
    QPushButton* BitBtn1;
    Accion abrir_;
};
