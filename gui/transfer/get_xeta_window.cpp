/*
 * Builds the window that follows a test run on the audiometer and keeps its lamps and result
 * labels in step with the protocol object. Bytes from the serial link go both to the protocol's
 * feed and to the receiving lamp. The protocol's send requests go back out through the link, and
 * its state and stored-threshold signals redraw the lamps or fill one result label at a time. The
 * protocol starts only once the port is reported open, and both Save and stopProtocol ask it to
 * close.
 */
#include "gui/transfer/get_xeta_window.h"

#include "core/transfer/serial_link.h"
#include "gui/transfer/status_lamp.h"
#include "gui/transfer/transfer_widgets.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

const QColor kGreen(0, 192, 0);
const QColor kRed(220, 0, 0);
const QColor kYellow(255, 210, 0);

} // namespace

TFrmGetXeta::TFrmGetXeta(const TransferSettings& settings, ThresholdSet& thresholds,
                         QWidget* parent, SerialLink* link)
    : TransferWindow(settings, ProtocolFamily::Xeta, link, parent), protocol_(thresholds) {
    setObjectName(QStringLiteral("FrmGetXeta"));
    buildLayout();

    // These connections come after buildLayout because receiving_ is null until buildLayout
    // creates it.
    connect(&this->link(), &SerialLink::bytesArrived, &protocol_, &XetaProtocol::feed);
    connect(&this->link(), &SerialLink::bytesArrived, receiving_, &StatusLamp::flash);
    connect(&protocol_, &XetaProtocol::sendRequested, &this->link(), &SerialLink::write);
    connect(&protocol_, &XetaProtocol::logLine, this, &TFrmGetXeta::addLog);
    connect(&protocol_, &XetaProtocol::stateChanged, this, &TFrmGetXeta::refresh);
    connect(&protocol_, &XetaProtocol::thresholdStored, this, &TFrmGetXeta::showStored);
    // Draws the starting state, so lamps and labels match the protocol before any byte arrives.
    refresh();
}

TFrmGetXeta::~TFrmGetXeta() = default;

QString TFrmGetXeta::headingFor(const QString& code) {
    return QStringLiteral("Transfer data from the ") + audiometerCaption(code);
}

void TFrmGetXeta::buildLayout() {
    auto* layout = new QVBoxLayout(this);
    addHeading(layout, headingFor(transferSettings().currentAudio),
               {QStringLiteral(
                    "- You should now get ready to test the subject in manual or automatic mode"),
                QStringLiteral("- When the test is completed,  press the Save button ")});

    auto* lights = new QHBoxLayout;
    receiving_ = new StatusLamp(QStringLiteral("Receiving"), kGreen, this);
    error_ = new StatusLamp(QStringLiteral("Error"), kRed, this);
    ready_ = new StatusLamp(QStringLiteral("Audiometer Ready"), kGreen, this);
    receiving_->setObjectName(QStringLiteral("lampReceiving"));
    error_->setObjectName(QStringLiteral("lampError"));
    ready_->setObjectName(QStringLiteral("lampReady"));
    version_ = new QLabel(this);
    version_->setObjectName(QStringLiteral("lblVersion"));
    readiness_ = new QLabel(this);
    readiness_->setObjectName(QStringLiteral("lblReadiness"));
    for (QWidget* w : {static_cast<QWidget*>(receiving_), static_cast<QWidget*>(error_),
                       static_cast<QWidget*>(ready_), static_cast<QWidget*>(readiness_),
                       static_cast<QWidget*>(version_)})
        lights->addWidget(w);
    layout->addLayout(lights);

    auto* frequencies = new QGroupBox(QStringLiteral("Frequency"), this);
    auto* frequencyRow = new QHBoxLayout(frequencies);
    for (int f = 0; f < kEarFrequencyCount; ++f) {
        // One lamp for each frequency, captioned with its Hz value; refresh lights at most the one
        // whose index equals litFrequency.
        frequencyLamps_[f] = new StatusLamp(QString::number(kFrequencyHz[f]), kYellow, frequencies);
        frequencyLamps_[f]->setObjectName(QStringLiteral("lampHz%1").arg(kFrequencyHz[f]));
        frequencyRow->addWidget(frequencyLamps_[f]);
    }
    layout->addWidget(frequencies);

    auto* ears = new QHBoxLayout;
    airLeft_ = new StatusLamp(QStringLiteral("Air Left"), kYellow, this);
    airRight_ = new StatusLamp(QStringLiteral("Air Right"), kYellow, this);
    boneLeft_ = new StatusLamp(QStringLiteral("Bone Left"), kYellow, this);
    boneRight_ = new StatusLamp(QStringLiteral("Bone Right"), kYellow, this);
    for (StatusLamp* lamp : {airLeft_, airRight_, boneLeft_, boneRight_})
        ears->addWidget(lamp);
    layout->addLayout(ears);

    auto* results = new QGroupBox(QStringLiteral("Results"), this);
    auto* grid = new QGridLayout(results);
    grid->addWidget(new QLabel(kFrequencyCaption, results), 0, 1, 1, kEarFrequencyCount);
    grid->addWidget(new QLabel(QStringLiteral("Air"), results), 1, 0);
    // Grid rows: frequency caption in row 0, "Air" in row 1, air left and right in rows 2 and 3,
    // "Bone" in row 4, bone ears in rows 5 and 6, and the note in row 7. Each addResultRows call
    // fills firstRow and firstRow + 1.
    airLabels_ = addResultRows(grid, 2, Conduction::Air, results);
    grid->addWidget(new QLabel(QStringLiteral("Bone"), results), 4, 0);
    boneLabels_ = addResultRows(grid, 5, Conduction::Bone, results);
    // The note spans column 0, which holds the ear captions, plus one column for each frequency.
    grid->addWidget(new QLabel(QStringLiteral("Masked thresholds are shown in bold"), results), 7,
                    0, 1, kEarFrequencyCount + 1);
    layout->addWidget(results);

    addPortStatus(layout);
    addLogBox(layout, transferSettings().debugMode);

    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setObjectName(QStringLiteral("BtnSave"));
    connect(save_, &QPushButton::clicked, this, &TFrmGetXeta::BtnSaveClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    layout->addLayout(buttons);
}

void TFrmGetXeta::portOpened(const SerialPortSettings& port) {
    addLog(QStringLiteral("Port ") + port.device + QStringLiteral(" open"));
    // The protocol is started here and not in the constructor, so its exchange begins only once
    // the port is open.
    protocol_.start();
}

void TFrmGetXeta::BtnSaveClick() {
    // The protocol is told to close before accept() ends the dialog.
    protocol_.requestClose();
    accept();
}

void TFrmGetXeta::stopProtocol() {
    protocol_.requestClose();
}

void TFrmGetXeta::portProblemShown() {
    // Nothing in this window turns the error lamp off again.
    error_->setOn(true);
}

void TFrmGetXeta::refresh() {
    ready_->setOn(protocol_.readyLamp());
    readiness_->setText(protocol_.readinessText());
    version_->setText(protocol_.versionText());
    for (int f = 0; f < kEarFrequencyCount; ++f)
        frequencyLamps_[f]->setOn(f == protocol_.litFrequency());
    // Mode 'B' counts as bone and any other mode as air. An ear other than 'L' or 'R' leaves all
    // four ear lamps off; for example mode 'B' with ear 'R' lights only Bone Right.
    const bool bone = protocol_.mode() == QLatin1Char('B');
    const QChar ear = protocol_.ear();
    airLeft_->setOn(!bone && ear == QLatin1Char('L'));
    airRight_->setOn(!bone && ear == QLatin1Char('R'));
    boneLeft_->setOn(bone && ear == QLatin1Char('L'));
    boneRight_->setOn(bone && ear == QLatin1Char('R'));
}

void TFrmGetXeta::showStored(Conduction conduction, int slot) {
    const bool bone = conduction == Conduction::Bone;
    // Slots with no label, such as the bone slots at 125 and 8000 Hz that addResultRows leaves
    // null, are skipped.
    QLabel* label = (bone ? boneLabels_ : airLabels_)[slot];
    if (!label)
        return;
    const ResultLabel& result = (bone ? protocol_.boneResults() : protocol_.airResults())[slot];
    label->setText(result.text);
    // The label's own font is copied and only its weight is changed, since bold marks a masked
    // threshold.
    QFont font = label->font();
    font.setBold(result.bold);
    label->setFont(font);
}

} // namespace zentora::gui
