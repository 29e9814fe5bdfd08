#pragma once
#include <QWidget>

class QCalendarWidget;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

// "Reportes": the list of management reports. Choosing an entry shows its panel
// (calendars or the bar-code label list) beside the list; reports without input print on a
// double-click or Enter.
class TFrmReportes : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmReportes(QWidget* parent = nullptr);

    // The entries of LstReportes, in order.
    static QStringList entradas();
    // The permission (module) each entry needs; 0 for none.
    static int permiso(int posicion);

    void LstReportesClick(int posicion);     // an entry chosen: its panel, the others hidden
    void LstReportesDblClick(int posicion);  // double-click (or Enter) on an entry
    void VerCorteClick();
    void VerVentasClick();
    void VerMercanciasClick();
    void VerPopularidadClick();
    void VerGananciasClick();
    // The accountant's export: the folder chooser and "Exportar".
    void ElegirCarpetaContadorClick();
    void ExportarContadorClick();
    // Bar-code labels.
    void Edit1KeyDown();  // Enter in the code field
    void Edit1Exit();     // leaving the code field
    void Edit2KeyDown();  // Enter in the quantity field
    void BitBtn3Click();  // product search
    void BitBtn4Click();  // "Agregar"
    void BitBtn6Click();  // "Eliminar Todo"
    void BitBtn2Click();  // "Ver Reporte"
    int totalEtiquetas() const { return total_; }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void construirPanelesDeFechas();
    void construirPanelContador();
    void construirPanelEtiquetas();
    QGroupBox* panel(const QString& nombre, const QString& titulo);
    QCalendarWidget* calendario(QGroupBox* g, const QString& nombre);
    void mostrarPanel(QGroupBox* g);
    QGroupBox* panelDe(int posicion) const;  // the entry's panel; nullptr when it prints at once
    void ocultarPaneles();
    void limpiarRejilla();
    void mostrarTotal();

    QListWidget* LstReportes;
    QList<QGroupBox*> paneles_;
    QGroupBox* PanelCorte;
    QGroupBox* GrpVentas;
    QGroupBox* GrpMercancias;
    QGroupBox* GrpEtiquetas;
    QGroupBox* GrpPopularidad;
    QGroupBox* GrpGanancias;
    QGroupBox* GrpContador;
    QCalendarWidget* CalCorte;
    QCalendarWidget* CalVentasDe;
    QCalendarWidget* CalVentasA;
    QCalendarWidget* CalMercancias;
    QCalendarWidget* CalPopularidadDe;
    QCalendarWidget* CalPopularidadA;
    QCalendarWidget* CalGananciasDe;
    QCalendarWidget* CalGananciasA;
    QCalendarWidget* CalContadorDe;
    QCalendarWidget* CalContadorA;
    QLineEdit* txtCarpetaContador;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn4;
    QPushButton* BitBtn6;
    QLabel* Label3;
    QLabel* lbltotal;
    QTableWidget* GridEtiquetas;
    int total_ = 0;
    qlonglong productoActual_ = 0;  // the product shown in Label3 (0: none)
};
