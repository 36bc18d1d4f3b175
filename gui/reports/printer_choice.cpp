/*
 * Keeps one printer name for the rest of the run and hands it to the report code. The name lives
 * in a function-local static reached only through chosenName. SelectPrinter writes it after the
 * setup dialog is accepted. ChosenPrinterName reads it and falls back to the system default when
 * it is empty or no longer installed, and PrinterCaption and UseChosenPrinter both go through that
 * read.
 */
#include "gui/reports/printer_choice.h"

#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace zentora::gui {

namespace {
QString& chosenName() {
    // Made on the first call and empty until SetChosenPrinterName stores a choice.
    static QString name;
    return name;
}
} // namespace

QString ChosenPrinterName() {
    // A chosen printer that has gone away falls back to the default.
    if (!chosenName().isEmpty() && !QPrinterInfo::printerInfo(chosenName()).isNull())
        return chosenName();
    return QPrinterInfo::defaultPrinterName();
}

void SetChosenPrinterName(const QString& name) {
    chosenName() = name;
}

QString PrinterCaption() {
    const QString name = ChosenPrinterName();
    return QStringLiteral("Printer=") +
           (name.isEmpty() ? QStringLiteral("(none installed)") : name);
}

bool SelectPrinter(QWidget* parent) {
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        QMessageBox::information(parent, QStringLiteral("Select printer"),
                                 QStringLiteral("No printer is installed."));
        return false;
    }
    // The dialog opens on the current choice, so accepting it unchanged keeps the same printer.
    QPrinter printer(QPrinterInfo::printerInfo(ChosenPrinterName()));
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Printer setup"));
    // Printing to a file is switched off, so the dialog can only pick an installed printer.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    // A cancelled dialog, or one that ends with no printer name, leaves the earlier choice in
    // place.
    if (dialog.exec() != QDialog::Accepted || printer.printerName().isEmpty())
        return false;
    SetChosenPrinterName(printer.printerName());
    return true;
}

void UseChosenPrinter(QPrinter& printer) {
    // PDF-mode printers keep their output file; only native printers are redirected.
    if (printer.outputFormat() != QPrinter::NativeFormat)
        return;
    const QString name = ChosenPrinterName();
    // With no printer installed the name is empty, and the printer keeps whatever it was given.
    if (!name.isEmpty())
        printer.setPrinterName(name);
}

} // namespace zentora::gui
