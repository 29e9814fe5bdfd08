#pragma once
#include <QWidget>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QLineEdit;
class QPushButton;

// "Usuarios": users are created, edited and deleted, and their permissions ticked. A
// tick is stored at once; a profile fills all the ticks in one step; "Aceptar" stores the
// user's own data and says so.
class TFrmUsuarios : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmUsuarios(QWidget* parent = nullptr);

    void LstUsuariosClick();
    void LstModulosClick();
    void btnagregarClick();
    void btnaceptarClick();
    void btncancelarClick();
    void btnborrarClick();
    void BtnPerfilClick();  // fills the selected user's ticks from the chosen profile

  private:
    void llenarUsuarios();
    void llenarModulos();
    void llenarAcciones(int modulo);
    void llenarLista(QListWidget* lista, int padre);
    void marcar(QListWidgetItem* item);
    void habilitarCampos(bool si);
    void habilitarListas(bool si);
    void cargarCampos();

    QListWidget* LstUsuarios;
    QListWidget* LstModulos;
    QListWidget* LstAcciones;
    QLineEdit* txtnombre;
    QLineEdit* txtusuario;
    QLineEdit* txtpassword;
    QPushButton* btnborrar;
    QPushButton* btnagregar;
    QPushButton* btnaceptar;
    QPushButton* btncancelar;
    QPushButton* BtnDatosTienda;
    QComboBox* CmbPerfil;
    QPushButton* BtnPerfil;  // the store data dialog (module 63)

    int usuario_ = 0;  // the user loaded in the fields (0 while adding a new one)
    bool agregando_ = false;
    bool llenando_ = false;  // the check lists are being filled: ticks are not changes
};
