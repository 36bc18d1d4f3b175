/*
 * Lays out the Print Custom Labels window on a host widget and builds the clickable picture of the
 * label sheet. build() creates the start spins, the Labels for and Output choices, the margin grid
 * and the button row. The sheet goes in a left column and the settings in a right one.
 * buildSheet() is called separately, and again whenever the sheet changes, to replace the grid of
 * position boxes inside the sheet frame.
 */
#include "gui/reports/custom_label_form.h"

#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Auto-default is off, so a button does not become the dialog's default button just by getting
// focus.
QPushButton* button(const QString& text, const char* name) {
    auto* b = named(new QPushButton(text), name);
    b->setAutoDefault(false);
    return b;
}

QSpinBox* spin(const char* name, int low, int high) {
    auto* box = named(new QSpinBox, name);
    box->setRange(low, high);
    return box;
}

} // namespace

void CustomLabelForm::build(QWidget* host) {
    auto* intro =
        new QLabel(QStringLiteral("Labels will print where you choose on the sheet of labels"));
    auto* order =
        new QLabel(QStringLiteral("Labels print down column 1,    then down column 2 etc..."));
    sheet = named(new QFrame, "pnlSheet");
    sheet->setFrameShape(QFrame::Box);
    sheetGrid = new QGridLayout(sheet);
    sheetGrid->setSpacing(3);

    // These are starting ranges only; the window resets the column and row ranges to fit the sheet
    // in use.
    startColumn = spin("spStartColumn", 1, 3);
    startRow = spin("spStartRow", 1, 8);
    count = spin("spCount", 1, 9999);
    auto* start = new QFormLayout;
    start->addRow(QStringLiteral("Starting column"), startColumn);
    start->addRow(QStringLiteral("Starting row"), startRow);
    start->addRow(QStringLiteral("Number of labels"), count);

    labelsFor = named(new QGroupBox(QStringLiteral("Labels for")), "grpLabelsFor");
    client = named(new QRadioButton(QStringLiteral("Client")), "rbClient");
    (new QVBoxLayout(labelsFor))->addWidget(client);

    auto* output = named(new QGroupBox(QStringLiteral("Output")), "grpOutput");
    screen = named(new QRadioButton(QStringLiteral("Screen")), "rbScreen");
    printer = named(new QRadioButton(QStringLiteral("Printer")), "rbPrinter");
    printer->setChecked(true);
    auto* outputLayout = new QVBoxLayout(output);
    outputLayout->addWidget(screen);
    outputLayout->addWidget(printer);

    margins = named(new QGroupBox(QStringLiteral("Margins")), "grpMargins");
    // Label margins are in dpi and may go negative (-200 to 500); envelope margins are millimetres
    // from 0 to 400.
    labelTop = spin("spLabelTop", -200, 500);
    labelLeft = spin("spLabelLeft", -200, 500);
    envelopeTop = spin("spEnvelopeTop", 0, 400);
    envelopeLeft = spin("spEnvelopeLeft", 0, 400);
    {
        auto* grid = new QGridLayout(margins);
        grid->addWidget(new QLabel(QStringLiteral("Labels")), 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Envelopes")), 0, 3);
        grid->addWidget(new QLabel(QStringLiteral("Top")), 1, 0);
        grid->addWidget(labelTop, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("dpi")), 1, 2);
        grid->addWidget(envelopeTop, 1, 3);
        grid->addWidget(new QLabel(QStringLiteral("mm")), 1, 4);
        grid->addWidget(new QLabel(QStringLiteral("Left")), 2, 0);
        grid->addWidget(labelLeft, 2, 1);
        grid->addWidget(new QLabel(QStringLiteral("dpi")), 2, 2);
        grid->addWidget(envelopeLeft, 2, 3);
        grid->addWidget(new QLabel(QStringLiteral("mm")), 2, 4);
        grid->addWidget(new QLabel(QStringLiteral("Label margins should be small")), 3, 0, 1, 5);
    }

    labels = button(QStringLiteral("&Labels "), "btnLabels");
    envelope = button(QStringLiteral("Envelope"), "btnEnvelope");
    setup = button(QStringLiteral("Setup"), "btnSetup");
    select = button(QStringLiteral("Select "), "btnSelect");
    printerName = named(new QLabel, "lblPrinter");
    exit = button(QStringLiteral("E&xit   "), "btnExit");

    auto* left = new QVBoxLayout;
    left->addWidget(intro);
    left->addWidget(order);
    left->addWidget(sheet);
    left->addWidget(new QLabel(QStringLiteral("Click on label to select")));
    left->addStretch();

    auto* right = new QVBoxLayout;
    right->addLayout(start);
    right->addWidget(labelsFor);
    right->addWidget(output);
    right->addWidget(margins);
    right->addStretch();

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {labels, envelope, setup, select})
        buttons->addWidget(b);
    // Stretch 1 lets the printer name take the spare width between the buttons and Exit.
    buttons->addWidget(printerName, 1);
    buttons->addWidget(exit);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(host);
    layout->addLayout(columns);
    layout->addLayout(buttons);
}

// Deletes the old boxes first, so a second call replaces the picture instead of adding to it.
void CustomLabelForm::buildSheet(int columns, int rows) {
    for (auto& column : boxes)
        for (QPushButton* box : column)
            delete box;
    boxes.clear();
    // Every box gets the size of the text C3 R8 plus padding, so all boxes line up in an even
    // grid.
    const int width = sheet->fontMetrics().horizontalAdvance(QStringLiteral("C3 R8")) + 16;
    const int height = sheet->fontMetrics().height() + 6;
    // At least 3 columns by 8 rows are built. For example, 2 columns and 5 rows still give 3 × 8 =
    // 24 boxes, and the caller hides those outside the sheet.
    for (int c = 0; c < std::max(3, columns); ++c) {
        boxes.emplace_back();
        for (int r = 0; r < std::max(8, rows); ++r) {
            auto* box = new QPushButton(QStringLiteral("C%1 R%2").arg(c + 1).arg(r + 1), sheet);
            box->setObjectName(QStringLiteral("lblC%1R%2").arg(c + 1).arg(r + 1));
            box->setFlat(true);
            box->setAutoDefault(false);
            // With no focus, the boxes act only as click targets and keyboard focus stays on the
            // controls.
            box->setFocusPolicy(Qt::NoFocus);
            box->setFixedSize(width, height);
            sheetGrid->addWidget(box, r, c);
            boxes.back().push_back(box);
        }
    }
}

} // namespace zentora::gui
