#pragma once

#include "core/transfer/audio_setup.h"

#include <QDialog>
#include <QList>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zentora {
struct Settings;
class TDM;
} // namespace zentora

namespace zentora::gui {

class AudiometerListPanel;

// "Audiometer selection and setup": which audiometer is connected, how the serial link to it is
// set up, the headset correction values and the practice's audiometers with the default one of
// new tests. Only "Exit  " stores settings; closing the window any other way leaves every setting
// as it was. Audiometer rows are saved in the table as they are edited.
class TFrmSetAudio : public QDialog {
    Q_OBJECT
public:
    // Without a data module (or with `TableMake` closed) the audiometer list is not offered.
    TFrmSetAudio(Settings& settings, TDM* dm, QWidget* parent = nullptr);

    // The choice as the controls hold it now.
    AudioSetupChoice choice() const;

private:
    void buildLayout();
    QWidget* buildAudiometerPage();
    QGroupBox* buildPortGroup();
    QGroupBox* buildBaudGroup();
    QGroupBox* buildFineTuningGroup();
    QGroupBox* buildHeadsetGroup();
    QGroupBox* buildAudiometersGroup();
    void loadControls();
    void cboAudioChange();
    void showControlsForCode(bool chosenByUser);
    void showAudiometersGroup();
    void showPortDevice();
    void BtnExitClick();
    bool refuseWhileEditing();
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

    Settings& settings_;
    TDM* dm_;
    AudiometerListPanel* audiometers_ = nullptr;
    AudioSetupChoice loaded_;

    QComboBox* cboAudio_ = nullptr;
    QCheckBox* chk1500_ = nullptr;
    QCheckBox* chkCancelIncrement_ = nullptr;
    QGroupBox* portGroup_ = nullptr;
    QSpinBox* spinComPort_ = nullptr;
    QComboBox* cboDevice_ = nullptr;
    QLabel* lblDevice_ = nullptr;
    QGroupBox* baudGroup_ = nullptr;
    QList<QRadioButton*> baudButtons_;
    QGroupBox* fineTuningGroup_ = nullptr;
    QSpinBox* spinTicks_ = nullptr;
    QLabel* lblNormalTicks_ = nullptr;
    QCheckBox* chkCorrection_ = nullptr;
    std::array<QLineEdit*, 8> correctionEdits_{};
    QGroupBox* audiometersGroup_ = nullptr;
    QLabel* lblDefaultMake_ = nullptr;
    QLabel* lblDefaultSerial_ = nullptr;
    QLabel* lblDefaultCal_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* exit_ = nullptr;
};

} // namespace zentora::gui
