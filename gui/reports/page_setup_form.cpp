/*
 * Builds the widget tree of the page setup dialog: five tabs (Report, List, Letter, Label,
 * MailMerge) above a gauge with Save and Cancel. Each control is stored in a PageSetupForm field
 * for the dialog to load, read and connect, and build itself wires no signals and sets no values
 * from settings. Widgets are created without a parent and become children of host once the outer
 * layout is installed on it. panels gives indexed access to the label, envelope and
 * custom-dimension boxes.
 */
#include "gui/reports/page_setup_form.h"

#include "core/reports/label_sheet.h"
#include "core/reports/page_setup.h"
#include "core/reports/report_engine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

// Returns the same pointer it was given, so creating and naming a widget fit in one expression.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLineEdit* numberBox(const char* name) {
    auto* edit = named(new QLineEdit, name);
    // A margin box takes at most 6 characters and is as wide as seven zeros plus 12 pixels of
    // padding.
    edit->setMaxLength(6);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    return edit;
}

// "Top Margin" and "Left Margin" boxes with their unit.
QFormLayout* marginRows(QLineEdit* top, QLineEdit* left, const QString& unit) {
    auto* form = new QFormLayout;
    // Each row puts the edit, then the unit caption, then a stretch, so the edit keeps its fixed
    // width.
    for (auto [caption, edit] : {std::pair{"Top Margin", top}, std::pair{"Left Margin", left}}) {
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(new QLabel(unit));
        row->addStretch();
        form->addRow(QString::fromLatin1(caption), row);
    }
    return form;
}

QComboBox* trayList(const char* name) {
    auto* combo = named(new QComboBox, name);
    // Every tray combo is filled from the same PaperTrayNames list, so their indexes line up.
    combo->addItems(PaperTrayNames());
    return combo;
}

QHBoxLayout* fontRow(QPushButton*& button, QLabel*& shown, const char* buttonName,
                     const char* labelName) {
    button = named(new QPushButton(QStringLiteral("Font")), buttonName);
    button->setAutoDefault(false);
    shown = named(new QLabel, labelName);
    // The caption that shows the chosen font is at least 18 "M" characters wide and takes the
    // row's spare width.
    shown->setMinimumWidth(shown->fontMetrics().horizontalAdvance(QString(18, u'M')));
    auto* row = new QHBoxLayout;
    row->addWidget(button);
    row->addWidget(shown, 1);
    return row;
}

QPushButton* smallButton(const QString& text, const char* name) {
    auto* button = named(new QPushButton(text), name);
    // Without autoDefault, Enter does not press these buttons.
    button->setAutoDefault(false);
    return button;
}

} // namespace

void PageSetupForm::build(QWidget* host) {
    tabs = named(new QTabWidget, "PageControl");

    // --- Report
    reportTab = named(new QWidget, "tabReport");
    reportTop = numberBox("edReportTop");
    reportLeft = numberBox("edReportLeft");
    paperSize = named(new QComboBox, "cbPaperSize");
    // "A4" is index 0 and "Letter" is index 1.
    paperSize->addItems({QStringLiteral("A4"), QStringLiteral("Letter")});
    {
        auto* layout = new QVBoxLayout(reportTab);
        auto* margins = marginRows(reportTop, reportLeft, QStringLiteral("mm"));
        margins->addRow(QStringLiteral("Paper Size"), paperSize);
        layout->addLayout(margins);
        layout->addLayout(fontRow(reportFontButton, reportFont, "btnReportFont", "lblReportFont"));
        // The tray box holds the "all reports" check box above the tray list.
        auto* trays = named(new QGroupBox(QStringLiteral("Paper tray")), "grpTray");
        auto* trayLayout = new QVBoxLayout(trays);
        allTrays =
            named(new QCheckBox(QStringLiteral("All reports use this paper tray")), "chkAllTrays");
        tray = trayList("cbTray");
        trayLayout->addWidget(allTrays);
        trayLayout->addWidget(tray);
        layout->addWidget(trays);
        layout->addStretch();
    }

    // --- List
    listTab = named(new QWidget, "tabList");
    listTop = numberBox("edListTop");
    listLeft = numberBox("edListLeft");
    {
        auto* layout = new QVBoxLayout(listTab);
        layout->addLayout(marginRows(listTop, listLeft, QStringLiteral("mm")));
        layout->addLayout(fontRow(listFontButton, listFont, "btnListFont", "lblListFont"));
        layout->addStretch();
    }

    // --- Letter
    letterTab = named(new QWidget, "tabLetter");
    letterTop = numberBox("edLetterTop");
    letterLeft = numberBox("edLetterLeft");
    letterCopies = named(new QSpinBox, "spLetterCopies");
    // Copies range from 1 to 99.
    letterCopies->setRange(1, 99);
    // The letter tray row sits in its own frame, so the row and its caption form one widget.
    letterTrayPanel = named(new QFrame, "pnlLetterTray");
    letterTray = trayList("cbLetterTray");
    {
        auto* layout = new QVBoxLayout(letterTab);
        auto* margins = marginRows(letterTop, letterLeft, QStringLiteral("mm"));
        margins->addRow(QStringLiteral("Number of  Copies"), letterCopies);
        layout->addLayout(margins);
        auto* trayLayout = new QFormLayout(letterTrayPanel);
        trayLayout->setContentsMargins(0, 0, 0, 0);
        trayLayout->addRow(QStringLiteral("Letter Paper Tray"), letterTray);
        layout->addWidget(letterTrayPanel);
        layout->addStretch();
    }

    // --- Label
    labelTab = named(new QWidget, "tabLabel");
    labelsBox = named(new QGroupBox(QStringLiteral(" --   Labels   --")), "grpLabels");
    labelTop = numberBox("edLabelTop");
    labelLeft = numberBox("edLabelLeft");
    verticalOffset = numberBox("edVOffset");
    fontSize = named(new QComboBox, "cbFontSize");
    fontSize->addItems(LabelFontSizeEntries());
    boldName = named(new QCheckBox(QStringLiteral("Surname in Bold")), "chkBoldName");
    labelType = named(new QComboBox, "cbLabelType");
    for (const LabelType& type : LabelTypes())
        labelType->addItem(type.entry, type.number);
    customPanel = named(new QGroupBox(QStringLiteral("Custom Label dimensions")), "pnlCustom");
    customColumns = named(new QLineEdit, "edColumns");
    // The columns edit accepts only whole numbers from 0 to 99, and the two arrow buttons beside
    // it are created without any behaviour.
    customColumns->setValidator(new QIntValidator(0, 99, customColumns));
    customColumns->setFixedWidth(
        customColumns->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    columnsUp = named(new QToolButton, "btnColumnsUp");
    columnsUp->setArrowType(Qt::UpArrow);
    columnsDown = named(new QToolButton, "btnColumnsDown");
    columnsDown->setArrowType(Qt::DownArrow);
    customWidth = numberBox("edWidth");
    customHeight = numberBox("edHeight");
    {
        auto* labels = new QVBoxLayout(labelsBox);
        // Label margins carry the caption "dpi", while every other margin pair on these tabs says
        // "mm".
        labels->addLayout(marginRows(labelTop, labelLeft, QStringLiteral("dpi")));
        auto* offsetRow = new QHBoxLayout;
        offsetRow->addWidget(new QLabel(QStringLiteral("Vertical ofsett")));
        offsetRow->addWidget(verticalOffset);
        offsetRow->addWidget(new QLabel(QStringLiteral("mm")));
        offsetRow->addStretch();
        labels->addLayout(offsetRow);
        auto* note = new QLabel(
            QStringLiteral("The vertical offset is the height of blank area above the first "
                           "label on some label sheets. Set to 0 if not required."));
        note->setWordWrap(true);
        labels->addWidget(note);
        labels->addLayout(fontRow(labelFontButton, labelFont, "btnLabelFont", "lblLabelFont"));
        auto* sizeRow = new QHBoxLayout;
        sizeRow->addWidget(new QLabel(QStringLiteral("Font size")));
        sizeRow->addWidget(fontSize);
        sizeRow->addWidget(boldName);
        sizeRow->addStretch();
        labels->addLayout(sizeRow);
        auto* typeRow = new QHBoxLayout;
        typeRow->addWidget(new QLabel(QStringLiteral("Label Type")));
        typeRow->addWidget(labelType, 1);
        labels->addLayout(typeRow);
        // The custom panel lays out columns with arrows, then width, then height, each followed by
        // its unit.
        auto* custom = new QHBoxLayout(customPanel);
        custom->addWidget(new QLabel(QStringLiteral("Columns")));
        custom->addWidget(customColumns);
        auto* arrows = new QVBoxLayout;
        arrows->setSpacing(0);
        arrows->addWidget(columnsUp);
        arrows->addWidget(columnsDown);
        custom->addLayout(arrows);
        custom->addSpacing(12);
        custom->addWidget(new QLabel(QStringLiteral("Width")));
        custom->addWidget(customWidth);
        custom->addWidget(new QLabel(QStringLiteral("mm")));
        custom->addSpacing(12);
        custom->addWidget(new QLabel(QStringLiteral("Height")));
        custom->addWidget(customHeight);
        custom->addWidget(new QLabel(QStringLiteral("mm")));
        custom->addStretch();
        labels->addWidget(customPanel);
    }
    envelopesBox = named(new QGroupBox(QStringLiteral("--   Envelopes   --")), "grpEnvelopes");
    envelopeTop = numberBox("edEnvelopeTop");
    envelopeLeft = numberBox("edEnvelopeLeft");
    {
        auto* envelopes = new QHBoxLayout(envelopesBox);
        envelopes->addLayout(marginRows(envelopeTop, envelopeLeft, QStringLiteral("mm")));
        // The hints are fixed text in two columns, one for each envelope position, and are not
        // tied to the margin edits.
        auto* hints = new QGridLayout;
        hints->addWidget(new QLabel(QStringLiteral("Printers with envelope at the center")), 0, 0);
        hints->addWidget(new QLabel(QStringLiteral("Top Margin   120")), 1, 0);
        hints->addWidget(new QLabel(QStringLiteral("Left Margin   170")), 2, 0);
        hints->addWidget(new QLabel(QStringLiteral("Printers with envelope on the side")), 0, 1);
        hints->addWidget(new QLabel(QStringLiteral("Top Margin   105")), 1, 1);
        hints->addWidget(new QLabel(QStringLiteral("Left Margin    70")), 2, 1);
        hints->setHorizontalSpacing(24);
        envelopes->addSpacing(16);
        envelopes->addLayout(hints);
        envelopes->addStretch();
    }
    {
        auto* layout = new QVBoxLayout(labelTab);
        layout->addWidget(labelsBox);
        layout->addWidget(envelopesBox);
        layout->addStretch();
    }

    // --- MailMerge
    mailMergeTab = named(new QWidget, "tabMailMerge");
    available = named(new QListWidget, "lbAvailable");
    selected = named(new QListWidget, "lbSelected");
    for (QListWidget* list : {available, selected})
        list->setMinimumHeight(list->fontMetrics().height() * 12);
    addField = smallButton(QStringLiteral(">"), "btnAddField");
    removeField = smallButton(QStringLiteral("<"), "btnRemoveField");
    addAll = smallButton(QStringLiteral(">>"), "btnAddAll");
    removeAll = smallButton(QStringLiteral("<<"), "btnRemoveAll");
    fieldUp = smallButton(QStringLiteral("Up"), "btnFieldUp");
    fieldDown = smallButton(QStringLiteral("Down"), "btnFieldDown");
    includeFieldNames =
        named(new QCheckBox(QStringLiteral("Include Field names")), "chkFieldNames");
    {
        auto* layout = new QGridLayout(mailMergeTab);
        layout->addWidget(new QLabel(QStringLiteral("Fields available")), 0, 0);
        layout->addWidget(new QLabel(QStringLiteral("Fields Selected")), 0, 2);
        layout->addWidget(available, 1, 0);
        auto* moves = new QVBoxLayout;
        moves->addStretch();
        // The four move buttons stand in one column between the two lists, centred by the
        // stretches above and below.
        for (QPushButton* button : {addField, removeField, addAll, removeAll})
            moves->addWidget(button);
        moves->addStretch();
        layout->addLayout(moves, 1, 1);
        layout->addWidget(selected, 1, 2);
        auto* order = new QVBoxLayout;
        order->addStretch();
        order->addWidget(fieldUp);
        order->addWidget(fieldDown);
        order->addStretch();
        layout->addLayout(order, 1, 3);
        auto* names = new QVBoxLayout;
        names->addWidget(includeFieldNames);
        names->addWidget(new QLabel(QStringLiteral("MS Word needs field names")));
        names->addWidget(new QLabel(QStringLiteral("in Mailmerge & Export")));
        // The field-names row spans all four grid columns under the lists and buttons.
        layout->addLayout(names, 2, 0, 1, 4);
    }

    // Tabs are added in a fixed order, so Report is index 0 through MailMerge at index 4. The
    // captions end in spaces.
    tabs->addTab(reportTab, QStringLiteral("Report  "));
    tabs->addTab(listTab, QStringLiteral("List     "));
    tabs->addTab(letterTab, QStringLiteral("Letter   "));
    tabs->addTab(labelTab, QStringLiteral("Label   "));
    tabs->addTab(mailMergeTab, QStringLiteral("MailMerge    "));

    // The gauge runs from 0 to 100 and starts empty.
    gauge = named(new QProgressBar, "Gauge");
    gauge->setRange(0, 100);
    gauge->setValue(0);
    save = named(new QPushButton(QStringLiteral("&Save")), "btnSave");
    cancel = named(new QPushButton(QStringLiteral("&Cancel")), "btnCancel");
    save->setAutoDefault(false);
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(gauge, 1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    // Installing this layout on host parents every widget created above to host.
    auto* layout = new QVBoxLayout(host);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    // panels[0] is the labels box, panels[1] the envelopes box and panels[2] the custom dimensions
    // box.
    panels[0] = labelsBox;
    panels[1] = envelopesBox;
    panels[2] = customPanel;
}

} // namespace zentora::gui
