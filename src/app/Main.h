#pragma once
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class QMdiArea;
class QMenu;
class QMdiSubWindow;
class QToolBar;
class QToolButton;

// The main window: owns the connection's lifetime, knows who is logged in, offers one
// toolbar button per working screen (each shown only with its permission) and hosts the
// screens as child windows. It only routes; the screens keep their own logic.
class TFrmMain : public QMainWindow {
    Q_OBJECT
  public:
    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;

    int IdUsuario() const;
    bool TienePermiso(int modulo) const;

    // Opens a screen by its toolbar button name ("Image3" is "Ventas"...): a flagged
    // screen already open is restored, brought to the front and focused.
    QWidget* abrir(const QString& boton);
    // Opens any widget as a child window (screens opened by other screens).
    QMdiSubWindow* abrirVentana(QWidget* pantalla);
    bool abierta(const QString& boton) const;  // the open flag
    QMdiArea* area() const { return mdi_; }

    void aplicarPermisos();  // shows the toolbar buttons the user may use (and the title)
    // The caption names the store by its own data ("Datos de la Tienda"), plus what the
    // start-up adds (a demonstration store, the server it works on).
    void actualizarTitulo();
    void agregarAlTitulo(const QString& texto);
    // "Cambiar de usuario": closes the working screens (each asks what it asks when it is
    // closed) and shows the login again. False when a screen stayed open or the login was
    // left (the program then ends).
    bool cambiarDeUsuario();
    // Ends the program without the question about open screens (after a restore, the open
    // screens belong to the store as it was: nothing may keep running on the new one).
    void salirSinPreguntar();
    // "Ventanas" (beside "Cambiar de usuario"): one entry per open screen, in the order they
    // were opened, the active one ticked; choosing one brings it to the front (restored when
    // minimized). "Cascada" and "Mosaico" arrange them all. Filled each time it opens.
    QMenu* menuVentanas() const { return mnuVentanas_; }
    void llenarMenuVentanas();

  protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void ajustarBarra();       // every button within the window's width
    QSize areaMinima() const;  // the room a screen has in the smallest window
    void mostrarUsuario();     // the logged-in user's name in the status line
    struct Boton {
        QString nombre;  // objectName of the button
        QString titulo;  // the screen's window title and button caption
        int modulo;      // 0: always shown
        bool bandera;    // single instance, with an open flag
        std::function<QWidget*()> crear;
    };
    QList<Boton> botones_;
    QHash<QString, QPointer<QMdiSubWindow>> abiertas_;
    QMdiArea* mdi_;
    QToolBar* ToolBar1;
    QString sufijoTitulo_;
    QMenu* mnuVentanas_;
    bool sinPreguntar_ = false;
};
