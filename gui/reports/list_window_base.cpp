/*
 * Is the base dialog every list window derives from. Its constructor installs the Save-dialog and
 * report-delivery hooks and sends "OPEN" to the control record, and done or the destructor sends
 * "CLOSE" once, guarded by closed_. A subclass must call attachFooter before the footer pointers
 * are used by the result, progress or margin methods. The Start button runs startClicked, which
 * checks the date boxes and calls the subclass's start. That start builds a report and passes it
 * to runReport, which writes a PDF or hands the report to deliverReport.
 */
#include "gui/reports/list_window_base.h"

#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/clients/client_codes.h"
#include "core/data/data_module.h"
#include "core/reports/report_pdf.h"
#include "gui/data/date_field.h"
#include "gui/reports/page_setup_window.h"
#include "gui/reports/printer_choice.h"
#include "gui/reports/report_output.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace zentora::gui {

namespace {

QPushButton* button(const QString& caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Without autoDefault, Enter in the dialog does not press a footer button.
    b->setAutoDefault(false);
    return b;
}

} // namespace

QGroupBox* RadioGroup(const QString& title, const QStringList& captions, const QString& name,
                      QButtonGroup* group, QWidget* parent, int columns) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QStringLiteral("grp") + name);
    auto* grid = new QGridLayout(box);
    // Rows are the caption count divided by columns, rounded up, and buttons fill column by
    // column. For example, 5 captions in 2 columns give 3 rows, and caption 3 lands in row 0,
    // column 1.
    const int rows = int((captions.size() + columns - 1) / columns);
    for (int i = 0; i < captions.size(); ++i) {
        auto* radio = new QRadioButton(captions[i], box);
        radio->setObjectName(QStringLiteral("rb%1%2").arg(name).arg(i));
        group->addButton(radio, i);
        grid->addWidget(radio, i % rows, i / rows);
    }
    // The first button starts checked, which needs at least one caption.
    group->button(0)->setChecked(true);
    return box;
}

QString ComboCode(const QComboBox* combo) {
    // With no current item the code is an empty string.
    return combo->currentData().toString();
}

void SelectComboCode(QComboBox* combo, const QString& code) {
    const int i = combo->findData(code);
    // An unknown code falls back to the first item.
    combo->setCurrentIndex(i < 0 ? 0 : i);
}

QStringList TableValues(DataTable& table, const QString& field) {
    QStringList values;
    if (!table.isOpen())
        return values;
    // At eof there is no record to return to, so 0 marks "do not move back".
    const quint32 recno = table.eof() ? 0 : table.recNo();
    for (table.first(); !table.eof(); table.next())
        values << table.text(field).trimmed();
    // The table is put back on its earlier record only if that record still lies within the record
    // count, otherwise it stays at eof.
    if (recno != 0 && recno <= table.recordCount())
        table.goTo(recno);
    return values;
}

void ListFooterForm::build(QWidget* host, QBoxLayout* layout, const QString& selectCaption,
                           const QString& startCaption) {
    // Adds three rows to the caller's layout in order: margins with the printer on the right, the
    // result with the gauge, then the buttons with Select and Page Setup on the left and Start and
    // Exit on the right.
    auto* lines = new QHBoxLayout;
    lblPrinter = new QLabel(host);
    lblPrinter->setObjectName(QStringLiteral("lblPrinter"));
    lblMargins = new QLabel(host);
    lblMargins->setObjectName(QStringLiteral("lblMargins"));
    lines->addWidget(lblMargins);
    lines->addStretch();
    lines->addWidget(lblPrinter);
    layout->addLayout(lines);

    auto* result = new QHBoxLayout;
    lblResult = new QLabel(host);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    gauge = new QProgressBar(host);
    gauge->setObjectName(QStringLiteral("gauge"));
    gauge->setRange(0, 100);
    // The gauge stays hidden until setProgress gets a value of 0 or more.
    gauge->setVisible(false);
    result->addWidget(lblResult, 1);
    result->addWidget(gauge);
    layout->addLayout(result);

    auto* buttons = new QHBoxLayout;
    btnSelect = button(selectCaption, "btnSelect", host);
    btnPageSetup = button(QStringLiteral("Page Setup"), "btnPageSetup", host);
    btnStart = button(startCaption, "btnStart", host);
    btnExit = button(QStringLiteral("E&xit   "), "btnExit", host);
    buttons->addWidget(btnSelect);
    buttons->addWidget(btnPageSetup);
    buttons->addStretch();
    buttons->addWidget(btnStart);
    buttons->addWidget(btnExit);
    layout->addLayout(buttons);
}

ListWindowBase::ListWindowBase(TDM& dm, Settings& settings, Prompter& prompter, QWidget* parent)
    : QDialog(parent), dm_(dm), settings_(settings), prompter_(prompter) {
    // The default hook shows a modal Save dialog preset to the requested path and suffix, and
    // returns an empty string on cancel or when no file is selected.
    chooseSaveFile = [this](const SaveRequest& request) {
        QFileDialog dialog(this, request.title, request.presetPath, request.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(request.defaultSuffix);
        dialog.selectFile(request.presetPath);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
    // Every report's printer path: the chosen printer with the page's tray and copies.
    deliverReport = [this](ReportDocument& document, ListOutput output) {
        // Printer output goes to the printer destination, and every other output, in practice
        // Screen, goes to a preview owned by this window.
        if (output == ListOutput::Printer)
            return PrinterDestination().deliver(document);
        return PreviewDestination(this).deliver(document);
    };
    // The list criteria live in this workstation's control record while the window is open.
    if (dm_.TableControl.isOpen())
        dm_.InitControl(QStringLiteral("OPEN"));
}

ListWindowBase::~ListWindowBase() {
    // Sends "CLOSE" only when done never ran, so the control record is closed exactly once.
    if (!closed_ && dm_.TableControl.isOpen())
        dm_.InitControl(QStringLiteral("CLOSE"));
}

void ListWindowBase::done(int result) {
    if (!closed_) {
        closed_ = true;
        if (dm_.TableControl.isOpen())
            dm_.InitControl(QStringLiteral("CLOSE"));
    }
    QDialog::done(result);
}

void ListWindowBase::attachFooter(const ListFooterForm& footer, const QString& topCaption,
                                  const QString& leftCaption) {
    // Keeps the footer's widget pointers, which showResult, setProgress, refreshMarginLine and the
    // button slots use without checking for null.
    lblPrinter_ = footer.lblPrinter;
    lblMargins_ = footer.lblMargins;
    lblResult_ = footer.lblResult;
    gauge_ = footer.gauge;
    btnSelect_ = footer.btnSelect;
    btnPageSetup_ = footer.btnPageSetup;
    btnStart_ = footer.btnStart;
    btnExit_ = footer.btnExit;
    topCaption_ = topCaption;
    leftCaption_ = leftCaption;
    lblPrinter_->setText(PrinterCaption());
    refreshMarginLine();
    connect(btnSelect_, &QPushButton::clicked, this, &ListWindowBase::selectPrinter);
    connect(btnPageSetup_, &QPushButton::clicked, this, &ListWindowBase::openPageSetup);
    connect(btnStart_, &QPushButton::clicked, this, &ListWindowBase::startClicked);
    // Exit rejects the dialog, which still goes through done and closes the control record.
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::reject);
}

void ListWindowBase::refreshMarginLine(bool labels) {
    // Uses the Label margins when labels is true and the List margins otherwise. For example,
    // "Margins top=" with 10 and "left=" with 15 reads "Margins top=10   left=15".
    const int top = labels ? settings_.TopMargins.Label : settings_.TopMargins.List;
    const int left = labels ? settings_.LeftMargins.Label : settings_.LeftMargins.List;
    lblMargins_->setText(topCaption_ + QString::number(top) + QStringLiteral("   ") + leftCaption_ +
                         QString::number(left));
}

void ListWindowBase::useShortDateFormat(std::initializer_list<DateField*> boxes) {
    // An empty workstation format falls back to "dd/MM/yyyy".
    const QString format = settings_.ShortDateFormat.isEmpty() ? QStringLiteral("dd/MM/yyyy")
                                                               : settings_.ShortDateFormat;
    for (DateField* box : boxes)
        box->setDisplayFormat(format);
}

void ListWindowBase::whenChosen(std::initializer_list<QButtonGroup*> groups,
                                const std::function<void()>& chosen) {
    for (QButtonGroup* group : groups)
        connect(group, &QButtonGroup::idToggled, this, [chosen](int, bool on) {
            if (on)
                chosen();
        });
}

void ListWindowBase::showResult(const QString& text) {
    lblResult_->setText(text);
}

QString ListWindowBase::resultText() const {
    // Returns empty before attachFooter has set the label.
    return lblResult_ ? lblResult_->text() : QString();
}

void ListWindowBase::setProgress(int percent) {
    // A negative value hides the gauge, and any other value is shown clamped to 0..100, so 130
    // shows as 100.
    gauge_->setVisible(percent >= 0);
    if (percent >= 0)
        gauge_->setValue(std::clamp(percent, 0, 100));
}

void ListWindowBase::selectPrinter() {
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        prompter_.inform(QStringLiteral("No printer is installed."));
        return;
    }
    // The printer caption is refreshed only when the printer choice reports a change.
    if (SelectPrinter(this))
        lblPrinter_->setText(PrinterCaption());
}

void ListWindowBase::openPageSetup() {
    OpenPageSetup(settings_, prompter_, pageSetupTab(), this);
    // The margin line switches to Label margins only for the Label tab. The List tab and an unset
    // tab both show List margins.
    refreshMarginLine(pageSetupTab() == PageSetupTab::Label);
}

void ListWindowBase::startClicked() {
    showResult(QString());
    // Every DateField child of the window is checked, and a failed check stops before start runs.
    if (!CheckDateBoxes(findChildren<DateField*>(), prompter_))
        return;
    // Start stays disabled while the report runs, so a second click cannot start another one.
    btnStart_->setEnabled(false);
    try {
        start();
    } catch (const DataError& e) {
        prompter_.error(e.message());
    } catch (const std::exception& e) {
        prompter_.error(QString::fromStdString(e.what()));
    }
    // Whether start succeeds or throws a DataError or std::exception, the gauge is hidden and
    // Start is re-enabled.
    setProgress(-1);
    btnStart_->setEnabled(true);
}

QString ListWindowBase::askSaveFile(const SaveRequest& request) {
    // With no hook set, this behaves like a cancelled dialog.
    return chooseSaveFile ? chooseSaveFile(request) : QString();
}

void ListWindowBase::runReport(ReportDocument& document, ListOutput output,
                               const QString& pdfFileName) {
    ReportOutcome outcome;
    if (output == ListOutput::PdfFile) {
        const QString path = askSaveFile(
            {QStringLiteral("Save pdf file"), QDir(PdfFolder(settings_)).filePath(pdfFileName),
             QStringLiteral("pdf files (*.pdf)"), QStringLiteral("pdf")});
        // A cancelled Save dialog or PDF options dialog returns without any message.
        if (path.isEmpty())
            return;
        // Lists are never locked: the password is for the audiogram set and the report card.
        PdfOptions options;
        if (settings_.PdfSetup) {
            PdfSetupDialog setup(options, this);
            if (setup.exec() != QDialog::Accepted)
                return;
            options = setup.options();
        }
        outcome = WriteReportPdf(document, path, options);
        // The written file is opened with the system viewer only when writing succeeded and
        // LoadAcrobat is set.
        if (outcome.ok() && settings_.LoadAcrobat)
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    } else {
        outcome = deliverReport(document, output);
    }
    // Only a Failed outcome is reported, and any other status ends quietly.
    if (outcome.status == ReportOutcome::Status::Failed)
        prompter_.error(outcome.message);
}

} // namespace zentora::gui
