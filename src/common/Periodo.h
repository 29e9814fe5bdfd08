#pragma once

class QCalendarWidget;
class QDialog;
class QPushButton;

// The body of a dialog that prints the documents of a period: the calendars "De:"
// (`date1`) and "A:" (`date2`) side by side and, below, "Generar Reporte" (`BitBtn1`).
namespace periodo {
struct Controles {
    QCalendarWidget* date1;
    QCalendarWidget* date2;
    QPushButton* BitBtn1;
};
Controles armar(QDialog* dialogo);
}  // namespace periodo
