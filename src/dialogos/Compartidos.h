#pragma once
class QWidget;

// The dialogs that screens borrow (common/Dialogos.h), made from every folder's screens.
// This library sits above the screens that hold them and below the program, so a test that
// drives a screen borrowing them links these screens, not the main window.
namespace compartidos {
// Creates them, hidden, in start-up order, and registers them in dialogos(). Called once
// the connection is open.
void crear(QWidget* principal);
void destruir();
}  // namespace compartidos
