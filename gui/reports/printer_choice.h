#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace zentora::gui {

// The printer that reports go to for the rest of the run: the one chosen with a "Select "
// button, else the system's default printer. Empty when no printer is installed.
QString ChosenPrinterName();
void SetChosenPrinterName(const QString& name);
// "Printer=" and the printer's name, as the windows with a "Select " button show it.
QString PrinterCaption();
// The printer setup dialog on the chosen printer; true when the user picked one. With no
// printer installed it says so and returns false.
bool SelectPrinter(QWidget* parent);
// Points a printer at the chosen printer (a PDF-mode printer is left alone).
void UseChosenPrinter(QPrinter& printer);

} // namespace zentora::gui
