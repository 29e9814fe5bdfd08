/*
 * Manages user accounts and their permissions. The left list holds every user by name, with the Id
 * in Qt::UserRole. Choosing a user loads it into usuario_, fills the fields and lists the
 * top-level modules (padre 0), ticked where the user has the permission; choosing a module lists
 * its child actions the same way. Each tick or untick writes or deletes a tblrel_permisos row at
 * once, while name, login and password are stored only by Aceptar. agregando_ marks a user being
 * added (usuario_ 0), and llenando_ keeps list fills from counting as ticks.
 */
#include "catalog/Usuarios.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/Conexiones.h"
#include "common/DatosTienda.h"
#include "common/Dialogos.h"
#include "common/Perfiles.h"
#include "common/Seams.h"
#include "common/Sesion.h"
#include "common/Ventanas.h"
#include "common/ZUMUtils.h"
#include "db/Modulos.h"
#include "db/Password.h"
#include "db/Sql.h"

namespace {
// One user by Id, every user by name, and the children of one module in Id order.
const char* kQusuarios2 = "select * from tblcat_usuarios where id = :usuario";
const char* kQUsuarios = "select * from tblcat_usuarios order by nombre";
const char* kQModulos = "select * from tblctrl_modulos where padre = :padre order by id";
}  // namespace

TFrmUsuarios::TFrmUsuarios(QWidget* parent) : QWidget(parent) {
    setObjectName("FrmUsuarios");
    setWindowTitle("Usuarios");
    resize(771, 441);
    setMinimumSize(746, 441);

    auto* raiz = new QHBoxLayout(this);
    auto* izquierda = new QVBoxLayout;
    auto* botones = new QHBoxLayout;
    btnborrar = new QPushButton("Borrar Usuario", this);
    btnborrar->setObjectName("btnborrar");
    btnagregar = new QPushButton("Agregar Usuario", this);
    btnagregar->setObjectName("btnagregar");
    botones->addWidget(btnborrar);
    botones->addWidget(btnagregar);
    BtnDatosTienda = new QPushButton("Datos de la Tienda", this);
    BtnDatosTienda->setObjectName("BtnDatosTienda");
    botones->addWidget(BtnDatosTienda);
    izquierda->addLayout(botones);
    LstUsuarios = new QListWidget(this);
    LstUsuarios->setObjectName("LstUsuarios");
    izquierda->addWidget(LstUsuarios);
    raiz->addLayout(izquierda, 1);

    auto* derecha = new QVBoxLayout;
    auto* campos = new QGridLayout;
    txtnombre = new QLineEdit(this);
    txtnombre->setObjectName("txtnombre");
    txtnombre->setMaxLength(250);
    txtusuario = new QLineEdit(this);
    txtusuario->setObjectName("txtusuario");
    txtusuario->setMaxLength(50);
    txtpassword = new QLineEdit(this);
    txtpassword->setObjectName("txtpassword");
    txtpassword->setEchoMode(QLineEdit::Password);
    txtpassword->setMaxLength(50);
    campos->addWidget(new QLabel("Nombre:"), 0, 0);
    campos->addWidget(txtnombre, 0, 1);
    campos->addWidget(new QLabel("Usuario:"), 1, 0);
    campos->addWidget(txtusuario, 1, 1);
    campos->addWidget(new QLabel("Password:"), 2, 0);
    campos->addWidget(txtpassword, 2, 1);
    derecha->addLayout(campos);
    auto* acciones = new QHBoxLayout;
    acciones->addStretch();
    btncancelar = new QPushButton("Cancelar", this);
    btncancelar->setObjectName("btncancelar");
    btnaceptar = new QPushButton("Aceptar", this);
    btnaceptar->setObjectName("btnaceptar");
    acciones->addWidget(btncancelar);
    acciones->addWidget(btnaceptar);
    derecha->addLayout(acciones);
    auto* perfil = new QHBoxLayout;
    perfil->addWidget(new QLabel("Perfil:"));
    CmbPerfil = new QComboBox(this);
    CmbPerfil->setObjectName("CmbPerfil");
    for (const perfiles::Perfil& p : perfiles::todos()) CmbPerfil->addItem(p.nombre);
    CmbPerfil->setToolTip(
        QString::fromUtf8("Marca de una vez los permisos de un puesto; después se pueden "
                          "cambiar uno por uno"));
    perfil->addWidget(CmbPerfil, 1);
    BtnPerfil = new QPushButton("Aplicar Perfil", this);
    BtnPerfil->setObjectName("BtnPerfil");
    perfil->addWidget(BtnPerfil);
    derecha->addLayout(perfil);
    auto* listas = new QHBoxLayout;
    LstModulos = new QListWidget(this);
    LstModulos->setObjectName("LstModulos");
    LstAcciones = new QListWidget(this);
    LstAcciones->setObjectName("LstAcciones");
    listas->addWidget(LstModulos);
    listas->addWidget(LstAcciones);
    derecha->addLayout(listas, 1);
    raiz->addLayout(derecha, 2);

    ZUMUtils::colorearFoco({txtnombre, txtusuario, txtpassword});

    ui::conectar(LstUsuarios, &QListWidget::itemClicked, this, &TFrmUsuarios::LstUsuariosClick);
    // Row changes made with the keyboard load the user too, not only clicks.
    ui::conectar(LstUsuarios, &QListWidget::currentRowChanged, this, [this](int r) {
        if (r >= 0) LstUsuariosClick();
    });
    ui::conectar(LstModulos, &QListWidget::currentRowChanged, this, [this](int r) {
        if (r >= 0) LstModulosClick();
    });
    // Both lists share marcar; itemChanged also fires when a check mark changes.
    ui::conectar(LstModulos, &QListWidget::itemChanged, this, &TFrmUsuarios::marcar);
    ui::conectar(LstAcciones, &QListWidget::itemChanged, this, &TFrmUsuarios::marcar);
    ui::conectar(btnagregar, &QPushButton::clicked, this, &TFrmUsuarios::btnagregarClick);
    ui::conectar(btnaceptar, &QPushButton::clicked, this, &TFrmUsuarios::btnaceptarClick);
    ui::conectar(btncancelar, &QPushButton::clicked, this, &TFrmUsuarios::btncancelarClick);
    ui::conectar(btnborrar, &QPushButton::clicked, this, &TFrmUsuarios::btnborrarClick);
    ui::conectar(BtnPerfil, &QPushButton::clicked, this, &TFrmUsuarios::BtnPerfilClick);
    ui::conectar(BtnDatosTienda, &QPushButton::clicked, this, [this] {
        // The store data dialog opens only when ventanas::permitida allows it and the dialog
        // exists.
        if (!ventanas::permitida(modulo::kDatosDeLaTienda, this)) return;
        if (TFrmDatosTienda* d = dialogos().DatosTienda) d->abrir();
    });

    // Nothing is loaded at first, so the fields and permission lists start disabled.
    habilitarCampos(false);
    habilitarListas(false);
    llenarUsuarios();
    btnborrar->setVisible(sesion::TienePermiso(modulo::kBorrarUsuario));
    btnagregar->setVisible(sesion::TienePermiso(modulo::kAgregarUsuario));
    BtnDatosTienda->setVisible(sesion::TienePermiso(modulo::kDatosDeLaTienda));
}

void TFrmUsuarios::habilitarCampos(bool si) {
    // The casts give the initializer list a single element type.
    for (QWidget* w : {static_cast<QWidget*>(txtnombre), static_cast<QWidget*>(txtusuario),
                       static_cast<QWidget*>(txtpassword), static_cast<QWidget*>(btnaceptar),
                       static_cast<QWidget*>(btncancelar)})
        w->setEnabled(si);
}

void TFrmUsuarios::habilitarListas(bool si) {
    LstModulos->setEnabled(si);
    LstAcciones->setEnabled(si);
    CmbPerfil->setEnabled(si);
    BtnPerfil->setEnabled(si);
}

void TFrmUsuarios::llenarUsuarios() {
    ui::protegido(
        [&] {
            // Blocking signals keeps the clear and the refill from firing currentRowChanged and
            // loading a user.
            QSignalBlocker b(LstUsuarios);
            LstUsuarios->clear();
            db::Consulta q(kQUsuarios);
            q.abrir();
            for (bool hay = !q.vacia(); hay; hay = q.siguiente()) {
                auto* it = new QListWidgetItem(q.texto("Nombre"), LstUsuarios);
                it->setData(Qt::UserRole, q.entero("Id"));
            }
        },
        this);
}

void TFrmUsuarios::cargarCampos() {
    txtnombre->clear();
    txtusuario->clear();
    txtpassword->clear();
    // usuario_ 0 means no stored user is loaded, so the fields stay empty.
    if (usuario_ == 0) return;
    db::Consulta qusuarios2(kQusuarios2);
    qusuarios2.bind("usuario", usuario_);
    qusuarios2.abrir();
    if (qusuarios2.vacia()) return;
    txtnombre->setText(qusuarios2.texto("Nombre"));
    txtusuario->setText(qusuarios2.texto("Usuario"));
    // The stored password is a hash: the field starts empty and, left empty, keeps it.
}

void TFrmUsuarios::LstUsuariosClick() {
    QListWidgetItem* it = LstUsuarios->currentItem();
    if (!it) return;
    ui::protegido(
        [&] {
            usuario_ = it->data(Qt::UserRole).toInt();
            agregando_ = false;
            cargarCampos();
            // Without the permission to modify users, the data can be viewed but not edited.
            const bool puede = sesion::TienePermiso(modulo::kModificarUsuarioYPermisos);
            habilitarCampos(puede);
            habilitarListas(puede);
            if (puede) txtnombre->setFocus();
            // No module is chosen yet, so the action list is emptied.
            LstAcciones->clear();
            llenarModulos();
        },
        this);
}

void TFrmUsuarios::llenarLista(QListWidget* lista, int padre) {
    // llenando_ stops setCheckState from reaching marcar and writing each permission back while
    // the list is filled.
    llenando_ = true;
    lista->clear();
    db::Consulta q(kQModulos);
    q.bind("padre", padre);
    q.abrir();
    for (bool hay = !q.vacia(); hay; hay = q.siguiente()) {
        auto* it = new QListWidgetItem(q.texto("Modulo"), lista);
        const int modulo = q.entero("Id");
        it->setData(Qt::UserRole, modulo);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        // Each item is ticked by the loaded user's permission for that module, not the session
        // user's.
        it->setCheckState(sesion::TienePermiso(usuario_, modulo) ? Qt::Checked : Qt::Unchecked);
    }
    llenando_ = false;
}

void TFrmUsuarios::llenarModulos() {
    llenarLista(LstModulos, 0);
}

void TFrmUsuarios::llenarAcciones(int modulo) {
    llenarLista(LstAcciones, modulo);
}

void TFrmUsuarios::LstModulosClick() {
    QListWidgetItem* it = LstModulos->currentItem();
    if (!it) return;
    ui::protegido([&] { llenarAcciones(it->data(Qt::UserRole).toInt()); }, this);
}

void TFrmUsuarios::marcar(QListWidgetItem* item) {
    // Ticks are ignored while a list is being filled or while no stored user is loaded, for
    // example while a user is being added.
    if (llenando_ || usuario_ == 0) return;
    const int modulo = item->data(Qt::UserRole).toInt();
    ui::protegido(
        [&] {
            if (item->checkState() == Qt::Checked)
                db::ejecutar("insert into tblrel_permisos (usuario, modulo) values (:u, :m)",
                             {{"u", usuario_}, {"m", modulo}});
            else
                db::ejecutar("delete from tblrel_permisos where usuario = :u and modulo = :m",
                             {{"u", usuario_}, {"m", modulo}});
        },
        this);
}

void TFrmUsuarios::btnagregarClick() {
    agregando_ = true;
    usuario_ = 0;
    txtnombre->clear();
    txtusuario->clear();
    txtpassword->clear();
    habilitarCampos(true);
    // The permission lists stay disabled because the new user has no Id until it is saved.
    habilitarListas(false);
    txtnombre->setFocus();
}

void TFrmUsuarios::btnaceptarClick() {
    // Neither adding nor a loaded user: nothing to save.
    if (!agregando_ && usuario_ == 0) return;  // nothing loaded
    if (txtnombre->text().isEmpty() || txtusuario->text().isEmpty() ||
        (agregando_ && txtpassword->text().isEmpty())) {
        ui::mensaje("Faltan datos, gracias", this);
        return;
    }
    try {
        // Login names are told apart regardless of case: a second "JOSÉ" beside "josé"
        // could never log in.
        if (sesion::usuarioPorNombre(txtusuario->text(), agregando_ ? 0 : usuario_) != 0) {
            ui::mensaje("Ya existe un usuario con ese nombre de usuario, gracias", this);
            txtusuario->setFocus();
            txtusuario->selectAll();
            return;
        }
        db::Edicion e = agregando_ ? db::Edicion::nueva("tblcat_usuarios")
                                   : db::Edicion::existente("tblcat_usuarios", "Id", usuario_);
        e.set("Nombre", txtnombre->text());
        e.set("Usuario", txtusuario->text());
        const bool nuevoPassword = !txtpassword->text().isEmpty();
        // Only the value from contrasena::cifrar is stored, and only when a password was typed.
        if (nuevoPassword) e.set("Password", contrasena::cifrar(txtpassword->text()));
        const bool nuevo = agregando_;
        // post returns the stored Id, so a newly added user becomes the loaded one.
        usuario_ = int(e.post());
        agregando_ = false;
        // The typed password is not left in the field after saving.
        txtpassword->clear();
        ui::mensaje(nuevo ? QString::fromUtf8("Se agregó el usuario «%1»; ya puede entrar con su password.")
                                .arg(txtusuario->text())
                    : nuevoPassword
                        ? QString::fromUtf8("Se guardaron los datos y el nuevo password de «%1».")
                              .arg(txtusuario->text())
                        : QString::fromUtf8("Se guardaron los datos de «%1».").arg(txtusuario->text()),
                    this);
    } catch (const db::SqlError&) {
        // A failure to store is not reported: the refreshed list shows what the database holds.
    }
    // The lists are refreshed whether or not the save succeeded.
    llenarUsuarios();
    LstModulos->clear();
    LstAcciones->clear();
}

void TFrmUsuarios::btncancelarClick() {
    ui::protegido(
        [&] {
            // Cancelling an addition returns to "nothing loaded"; otherwise the stored values are
            // shown again.
            if (agregando_) {
                agregando_ = false;
                usuario_ = 0;
            }
            cargarCampos();
        },
        this);
    habilitarCampos(false);
}

void TFrmUsuarios::btnborrarClick() {
    if (usuario_ == 0 || agregando_) return;
    // The user with Id 1 is refused with the admin message.
    if (usuario_ == 1) {
        ui::mensaje("No puedes borrar el usuario admin, gracias", this);
        return;
    }
    if (!ui::pregunta("¿Borrar el usuario permanentemente?", this)) return;
    ui::protegido(
        [&] {
            db::ejecutar("delete from tblcat_usuarios where id = :id", {{"id", usuario_}});
            usuario_ = 0;
            txtnombre->clear();
            txtusuario->clear();
            txtpassword->clear();
            habilitarCampos(false);
            llenarUsuarios();
            LstModulos->clear();
            LstAcciones->clear();
        },
        this);
}

void TFrmUsuarios::BtnPerfilClick() {
    if (usuario_ == 0 || agregando_) return;
    const int i = CmbPerfil->currentIndex();
    // The index is checked against the profile list before it is used.
    if (i < 0 || i >= perfiles::todos().size()) return;
    const perfiles::Perfil& p = perfiles::todos()[i];
    const QList<int> modulos = perfiles::modulosDe(p);
    // Nobody takes the user screen away from himself: he could not give it back.
    if (usuario_ == sesion::IdUsuario() &&
        !(modulos.contains(modulo::kUsuarios) && modulos.contains(modulo::kModificarUsuarioYPermisos))) {
        ui::mensaje(
            QString::fromUtf8("No puedes quitarte a ti mismo el permiso de modificar usuarios, gracias"),
            this);
        return;
    }
    const QString nombre = txtnombre->text();
    if (!ui::pregunta(QString::fromUtf8("¿Dar a «%1» los permisos del perfil «%2»? Se reemplazan los que "
                                        "tiene ahora; después puedes cambiarlos uno por uno.")
                          .arg(nombre, p.nombre),
                      this))
        return;
    perfiles::aplicar(usuario_, p);
    // The selected module is restored with signals blocked, so its actions are reloaded here
    // exactly once with the new ticks.
    const int fila = LstModulos->currentRow();
    llenarModulos();
    if (fila >= 0 && fila < LstModulos->count()) {
        QSignalBlocker b(LstModulos);
        LstModulos->setCurrentRow(fila);
        llenarAcciones(LstModulos->item(fila)->data(Qt::UserRole).toInt());
    } else {
        LstAcciones->clear();
    }
}
