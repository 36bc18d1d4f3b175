/*
 * Builds the audiometer setup dialog from a copy of the stored setup and writes it back only from
 * the Exit button. The constructor reads loaded_ from the settings, builds the pages, fills the
 * controls from loaded_, and then shows or hides groups for the chosen audiometer code without
 * treating that as a choice the user made. choice() starts from loaded_ and overwrites each field
 * that has a control, so fields without one pass through unchanged. When the audiometer list panel
 * exists, an open row blocks Exit, closing and Escape until it is saved or cancelled.
 */
#include "gui/transfer/set_audio_window.h"

#include "core/app/settings.h"
#include "core/data/data_module.h"
#include "core/transfer/audiometer_models.h"
#include "gui/data/window_placement.h"
#include "gui/transfer/audiometer_list_panel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

// Captions of the eight correction boxes, in the same order as correctionEdits_ and the
// corrections array of the choice.
const std::array<int, 8> kCorrectionHz{500, 1000, 1500, 2000, 3000, 4000, 6000, 8000};

// The default rate gets a trailing "  x  " marker, which the "x = Default value" label explains;
// for example a marked 9600 reads "9600  x  ".
QString baudCaption(int rate, bool markedDefault) {
    return markedDefault ? QStringLiteral("%1  x  ").arg(rate) : QString::number(rate);
}

} // namespace

// loaded_ is set in the initializer list, so it is ready before buildLayout and loadControls read
// it.
TFrmSetAudio::TFrmSetAudio(Settings& settings, TDM* dm, QWidget* parent)
    : QDialog(parent), settings_(settings), dm_(dm), loaded_(AudioSetupFrom(settings)) {
    setObjectName(QStringLiteral("FrmSetAudio"));
    setWindowTitle(QStringLiteral("Audiometer selection and setup"));
    buildLayout();
    loadControls();
    // false here, so opening the window never forces the 1500 Hz box on.
    showControlsForCode(false);
}

void TFrmSetAudio::buildLayout() {
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget;
    pages->addTab(buildAudiometerPage(), QStringLiteral("Audiometer      "));
    pages->addTab(new QWidget(pages), QStringLiteral("Other                 "));
    // Exit stays in view when a high display scale makes the window scroll.
    layout->addWidget(ScrollingContent(pages), 1);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    // Nothing is in progress until Exit writes the setup.
    progress_->setTextVisible(false);
    exit_ = new QPushButton(QStringLiteral("Exit  "), this);
    exit_->setObjectName(QStringLiteral("BtnExit"));
    connect(exit_, &QPushButton::clicked, this, &TFrmSetAudio::BtnExitClick);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(progress_, 1);
    bottom->addWidget(exit_);
    layout->addLayout(bottom);
}

QWidget* TFrmSetAudio::buildAudiometerPage() {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);

    auto* chooser = new QGroupBox(QStringLiteral("Audiometer connected"), page);
    auto* chooserLayout = new QVBoxLayout(chooser);
    cboAudio_ = new QComboBox(chooser);
    cboAudio_->setObjectName(QStringLiteral("cboAudio"));
    cboAudio_->setToolTip(QStringLiteral("Select your audiometer"));
    // Yellow marks the choice; its list keeps readable dark text and the usual highlight.
    cboAudio_->setStyleSheet(
        QStringLiteral("QComboBox { background-color: yellow; color: black; }"
                       "QComboBox QAbstractItemView { background-color: yellow; color: black;"
                       " selection-background-color: palette(highlight);"
                       " selection-color: palette(highlighted-text); }"));
    // Each item carries its model code as data; findData, currentData and choice() all go by that
    // code and not by the caption.
    for (const AudiometerModel& model : audiometerModels())
        cboAudio_->addItem(model.caption, model.code);
    chooserLayout->addWidget(cboAudio_);
    chooserLayout->addWidget(new QLabel(
        QStringLiteral("Manual entry is always available even when an audiometer is selected"),
        chooser));
    chk1500_ = new QCheckBox(QStringLiteral("Fitted with 1500 Hz"), chooser);
    chk1500_->setObjectName(QStringLiteral("chk1500"));
    chooserLayout->addWidget(chk1500_);
    chkCancelIncrement_ = new QCheckBox(QStringLiteral("Cancel auto-increment"), chooser);
    chkCancelIncrement_->setObjectName(QStringLiteral("chkCancelIncrement"));
    chooserLayout->addWidget(chkCancelIncrement_);
    layout->addWidget(chooser, 0, 0);

    layout->addWidget(buildPortGroup(), 1, 0);
    layout->addWidget(buildBaudGroup(), 0, 1);
    layout->addWidget(buildFineTuningGroup(), 1, 1);
    layout->addWidget(buildHeadsetGroup(), 2, 0, 1, 2);
    layout->addWidget(buildAudiometersGroup(), 0, 2, 3, 1);
    // activated is sent only for a user's pick and not for setCurrentIndex in loadControls, so
    // loading never counts as a user choice.
    connect(cboAudio_, &QComboBox::activated, this, &TFrmSetAudio::cboAudioChange);
    // The groups an audiometer shows or hides keep their room, so the window does not grow
    // (and run off the screen) when an audiometer is chosen.
    for (QWidget* group :
         {static_cast<QWidget*>(portGroup_), static_cast<QWidget*>(baudGroup_),
          static_cast<QWidget*>(fineTuningGroup_), static_cast<QWidget*>(audiometersGroup_),
          static_cast<QWidget*>(chkCancelIncrement_)}) {
        QSizePolicy policy = group->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        group->setSizePolicy(policy);
    }
    return page;
}

QGroupBox* TFrmSetAudio::buildPortGroup() {
    portGroup_ = new QGroupBox(QStringLiteral("Connection Port"));
    portGroup_->setObjectName(QStringLiteral("grpPort"));
    auto* form = new QFormLayout(portGroup_);
    spinComPort_ = new QSpinBox(portGroup_);
    spinComPort_->setObjectName(QStringLiteral("spinComPort"));
    // Same range that loadControls clamps the stored port to.
    spinComPort_->setRange(1, 255);
    form->addRow(QStringLiteral("COM"), spinComPort_);
    cboDevice_ = new QComboBox(portGroup_);
    cboDevice_->setObjectName(QStringLiteral("cboDevice"));
    cboDevice_->setEditable(true);
    cboDevice_->setToolTip(
        QStringLiteral("A USB adapter or other device by its path; empty uses the COM number"));
    // The empty first entry means "no device", and the COM number is then used, as showPortDevice
    // reports.
    cboDevice_->addItem(QString());
    cboDevice_->addItems(availableSerialPorts());
    form->addRow(QStringLiteral("Device"), cboDevice_);
    lblDevice_ = new QLabel(portGroup_);
    lblDevice_->setObjectName(QStringLiteral("lblDevice"));
    form->addRow(QString(), lblDevice_);
    connect(spinComPort_, &QSpinBox::valueChanged, this, &TFrmSetAudio::showPortDevice);
    connect(cboDevice_, &QComboBox::currentTextChanged, this, &TFrmSetAudio::showPortDevice);
    return portGroup_;
}

QGroupBox* TFrmSetAudio::buildBaudGroup() {
    baudGroup_ = new QGroupBox(QStringLiteral("Baud Rate"));
    baudGroup_->setObjectName(QStringLiteral("grpBaud"));
    auto* column = new QVBoxLayout(baudGroup_);
    for (const int rate : baudRateChoices()) {
        auto* button = new QRadioButton(baudCaption(rate, false), baudGroup_);
        button->setObjectName(QStringLiteral("rbBaud%1").arg(rate));
        // The rate is kept in a property, because the caption may carry the default marker and
        // would not parse as a number.
        button->setProperty("baud", rate);
        baudButtons_ << button;
        column->addWidget(button);
    }
    column->addWidget(new QLabel(QStringLiteral("x  =  Default value"), baudGroup_));
    return baudGroup_;
}

QGroupBox* TFrmSetAudio::buildFineTuningGroup() {
    fineTuningGroup_ = new QGroupBox(QStringLiteral("Fine Tuning"));
    fineTuningGroup_->setObjectName(QStringLiteral("grpFineTuning"));
    auto* grid = new QGridLayout(fineTuningGroup_);
    grid->addWidget(new QLabel(QStringLiteral("Transmission delay"), fineTuningGroup_), 0, 0);
    spinTicks_ = new QSpinBox(fineTuningGroup_);
    spinTicks_->setObjectName(QStringLiteral("spinTicks"));
    spinTicks_->setRange(kMinTicks, kMaxTicks);
    grid->addWidget(spinTicks_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("ticks"), fineTuningGroup_), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Normal value = "), fineTuningGroup_), 1, 0);
    lblNormalTicks_ = new QLabel(fineTuningGroup_);
    lblNormalTicks_->setObjectName(QStringLiteral("lblNormalTicks"));
    grid->addWidget(lblNormalTicks_, 1, 1);
    grid->addWidget(
        new QLabel(QStringLiteral("Only alter if transmission is unreliable."), fineTuningGroup_),
        2, 0, 1, 3);
    return fineTuningGroup_;
}

QGroupBox* TFrmSetAudio::buildHeadsetGroup() {
    auto* group = new QGroupBox(QStringLiteral("Headset Correction factor"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Correction is only required for Peltor 2000         "
                                              "and Modified Bilsom 847 headsets"),
                               group),
                    0, 0, 1, 8);
    // correctionEdits_ has eight entries, as does kCorrectionHz, so both index by i.
    for (std::size_t i = 0; i < correctionEdits_.size(); ++i) {
        const int column = int(i);
        grid->addWidget(new QLabel(QString::number(kCorrectionHz[i]), group), 1, column);
        auto* edit = new QLineEdit(group);
        // Object names are numbered from 7, so the boxes are edtCorr7 to edtCorr14.
        edit->setObjectName(QStringLiteral("edtCorr%1").arg(i + 7));
        edit->setMaxLength(2);
        // The box accepts 0 to 99 in at most two digits; nothing here enforces the 5 dB steps the
        // label asks for.
        edit->setValidator(new QIntValidator(0, 99, edit));
        edit->setMaximumWidth(40);
        grid->addWidget(edit, 2, column);
        correctionEdits_[i] = edit;
    }
    grid->addWidget(new QLabel(QStringLiteral("Enter values in 5dB steps"), group), 3, 0, 1, 4);
    chkCorrection_ = new QCheckBox(QStringLiteral("Enable Correction"), group);
    chkCorrection_->setObjectName(QStringLiteral("chkCorrection"));
    grid->addWidget(chkCorrection_, 3, 4, 1, 4);
    return group;
}

QGroupBox* TFrmSetAudio::buildAudiometersGroup() {
    // The editable panel is built only when a data module is given and TableMake is open;
    // otherwise read-only labels stand in. Only one of the two exists, and later methods choose
    // between them by checking audiometers_.
    if (dm_ && dm_->TableMake.isOpen()) {
        audiometers_ = new AudiometerListPanel(*dm_, settings_);
        connect(audiometers_, &AudiometerListPanel::editingChanged, this,
                &TFrmSetAudio::showAudiometersGroup);
        audiometersGroup_ = audiometers_;
        return audiometersGroup_;
    }
    audiometersGroup_ = new QGroupBox(QStringLiteral("Your Audiometers"));
    audiometersGroup_->setObjectName(QStringLiteral("grpAudiometers"));
    auto* form = new QFormLayout(audiometersGroup_);
    lblDefaultMake_ = new QLabel(audiometersGroup_);
    lblDefaultMake_->setObjectName(QStringLiteral("lblDefaultMake"));
    lblDefaultSerial_ = new QLabel(audiometersGroup_);
    lblDefaultSerial_->setObjectName(QStringLiteral("lblDefaultSerial"));
    lblDefaultCal_ = new QLabel(audiometersGroup_);
    lblDefaultCal_->setObjectName(QStringLiteral("lblDefaultCal"));
    form->addRow(QStringLiteral("Default audiometer"), lblDefaultMake_);
    form->addRow(QStringLiteral("Serial"), lblDefaultSerial_);
    form->addRow(QStringLiteral("Calibrated"), lblDefaultCal_);
    return audiometersGroup_;
}

void TFrmSetAudio::loadControls() {
    const int index = cboAudio_->findData(loaded_.code);
    // A stored code that matches no model falls back to the first model.
    cboAudio_->setCurrentIndex(index < 0 ? 0 : index);
    chk1500_->setChecked(loaded_.fittedWith1500Hz);
    chkCancelIncrement_->setChecked(loaded_.cancelAutoIncrement);
    spinComPort_->setValue(std::clamp(loaded_.comPort, 1, 255));
    cboDevice_->setCurrentText(loaded_.portDevice);
    for (QRadioButton* button : baudButtons_)
        button->setChecked(button->property("baud").toInt() == loaded_.baudRate);
    spinTicks_->setValue(loaded_.ticks);
    chkCorrection_->setChecked(loaded_.correction);
    for (std::size_t i = 0; i < correctionEdits_.size(); ++i)
        correctionEdits_[i]->setText(
            loaded_.corrections[i] ? QString::number(*loaded_.corrections[i]) : QString());
    if (audiometers_) {
        audiometers_->setDefault(loaded_.defaultMake, loaded_.defaultSerial,
                                 loaded_.defaultCalibration);
    } else {
        lblDefaultMake_->setText(loaded_.defaultMake);
        lblDefaultSerial_->setText(loaded_.defaultSerial);
        lblDefaultCal_->setText(loaded_.defaultCalibration);
    }
    // Called directly because the spin box and combo box signals fire only when a value changes,
    // for example not when the stored port equals the spin box's current value.
    showPortDevice();
}

void TFrmSetAudio::cboAudioChange() {
    showControlsForCode(true);
}

void TFrmSetAudio::showControlsForCode(bool chosenByUser) {
    const QString code = cboAudio_->currentData().toString();
    const SetupControls controls = setupControlsFor(code);
    portGroup_->setVisible(controls.portGroup);
    showAudiometersGroup();
    baudGroup_->setVisible(controls.baudGroup);
    for (QRadioButton* button : baudButtons_) {
        const int rate = button->property("baud").toInt();
        button->setVisible(controls.baudRates.contains(rate));
        button->setText(baudCaption(rate, rate == controls.defaultMarkedBaud));
        // Radio buttons in the same group are exclusive, so checking selectBaud unchecks the
        // others; a rate that matches no button checks nothing.
        if (controls.selectBaud == rate)
            button->setChecked(true);
    }
    // A zero forcedTicks leaves the user's transmission delay as it is.
    if (controls.forcedTicks)
        spinTicks_->setValue(controls.forcedTicks);
    lblNormalTicks_->setText(controls.normalTicksText);
    fineTuningGroup_->setVisible(controls.fineTuning);
    // Cancel auto-increment is offered only for codes beginning with "AD27".
    chkCancelIncrement_->setVisible(code.startsWith(QStringLiteral("AD27")));
    // Only a user's pick can tick the 1500 Hz box, and this code only ever ticks it, never clears
    // it.
    if (chosenByUser && fitsWith1500Hz(code))
        chk1500_->setChecked(true);
}

void TFrmSetAudio::showAudiometersGroup() {
    const bool wanted = setupControlsFor(cboAudio_->currentData().toString()).audiometerGrid;
    // An open audiometer row keeps its Save and Cancel in view.
    audiometersGroup_->setVisible(wanted || (audiometers_ && audiometers_->isEditing()));
}

void TFrmSetAudio::showPortDevice() {
    const QString named = cboDevice_->currentText().trimmed();
    // With no device named and COM 3 chosen this reads "COM 3 is " followed by the device for port
    // 3; with a device typed in it reads "Using " followed by that text.
    lblDevice_->setText(named.isEmpty() ? QStringLiteral("COM %1 is %2")
                                              .arg(spinComPort_->value())
                                              .arg(deviceForComPort(spinComPort_->value()))
                                        : QStringLiteral("Using %1").arg(named));
}

AudioSetupChoice TFrmSetAudio::choice() const {
    // Fields that have no control on this page come unchanged from loaded_.
    AudioSetupChoice choice = loaded_;
    choice.code = cboAudio_->currentData().toString();
    choice.comPort = spinComPort_->value();
    choice.portDevice = cboDevice_->currentText().trimmed();
    for (const QRadioButton* button : baudButtons_)
        if (button->isChecked())
            choice.baudRate = button->property("baud").toInt();
    choice.cancelAutoIncrement = chkCancelIncrement_->isChecked();
    choice.fittedWith1500Hz = chk1500_->isChecked();
    choice.ticks = spinTicks_->value();
    choice.correction = chkCorrection_->isChecked();
    for (std::size_t i = 0; i < correctionEdits_.size(); ++i) {
        bool ok = false;
        // An empty box or one that is not a number gives an empty correction and not zero.
        const int value = correctionEdits_[i]->text().trimmed().toInt(&ok);
        choice.corrections[i] = ok ? std::optional<int>(value) : std::nullopt;
    }
    choice.defaultMake = audiometers_ ? audiometers_->defaultMake() : lblDefaultMake_->text();
    choice.defaultSerial = audiometers_ ? audiometers_->defaultSerial() : lblDefaultSerial_->text();
    choice.defaultCalibration =
        audiometers_ ? audiometers_->defaultCalibration() : lblDefaultCal_->text();
    return choice;
}

void TFrmSetAudio::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The list is brought back to all rows each time the window is shown.
    if (audiometers_)
        audiometers_->showAllRows();
}

// An open audiometer row would stay locked, and what was typed in it lost.
bool TFrmSetAudio::refuseWhileEditing() {
    // Without the panel there is nothing to refuse. dm_ is never null here, since the panel is
    // created only when dm_ is set.
    if (!audiometers_ || !audiometers_->isEditing())
        return false;
    dm_->prompter().beep();
    dm_->prompter().inform(QStringLiteral("Use Save or Cancel keys"));
    return true;
}

void TFrmSetAudio::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open with the row still being edited.
    if (refuseWhileEditing())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Escape also goes through reject(), so it is blocked the same way.
void TFrmSetAudio::reject() {
    if (!refuseWhileEditing())
        QDialog::reject();
}

void TFrmSetAudio::BtnExitClick() {
    if (refuseWhileEditing())
        return;
    // The bar shows 20 before anything is stored, then WriteAudioSetup reports its own percentages
    // through the callback.
    progress_->setTextVisible(true);
    progress_->setValue(20);
    const AudioSetupChoice chosen = choice();
    // The choice is put into settings_ before WriteAudioSetup runs with them.
    ApplyAudioSetup(chosen, settings_);
    WriteAudioSetup(settings_, chosen.portDevice,
                    [this](int percent) { progress_->setValue(percent); });
    // The dialog closes only after the write has returned.
    accept();
}

} // namespace zentora::gui
