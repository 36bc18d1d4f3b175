// The instrumentation setup window: controls per audiometer and what "Exit  " stores.
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "gui/transfer/set_audio_window.h"
#include "tests/support/test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

using namespace zentora;
using namespace zentora::gui;

namespace {

class SetAudioWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempDir> folder;
    Settings settings;
    ScriptedPrompter prompter;

    static void choose(TFrmSetAudio& window, const QString& caption) {
        auto* combo = window.findChild<QComboBox*>(QStringLiteral("cboAudio"));
        const int index = combo->findText(caption);
        QVERIFY(index >= 0);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    template <typename T> static T* child(TFrmSetAudio& window, const char* name) {
        T* widget = window.findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }
    static void exitWindow(TFrmSetAudio& window) {
        QTest::mouseClick(child<QPushButton>(window, "BtnExit"), Qt::LeftButton);
    }
    Settings reread() {
        Settings s;
        s.ComputerName = settings.ComputerName;
        InitSettingsDefaults(s, settings.DataFolder);
        LoadWorkstationSettings(s, s.WorkstationIniPath);
        LoadSystemSettings(s, s.SystemFilePath);
        return s;
    }

private slots:
    void init() {
        folder = std::make_unique<testsupport::TempDir>();
        settings = Settings();
        settings.ComputerName = QStringLiteral("BENCH2");
        InitSettingsDefaults(settings, QString::fromStdString(folder->path().string()));
        prompter.clear();
        setAppPrompter(&prompter);
        FittedWith1500Hz() = true;
    }
    void cleanup() { setAppPrompter(nullptr); }

    void manualHidesPortAndAudiometers() {
        TFrmSetAudio window(settings);
        QCOMPARE(window.windowTitle(), QStringLiteral("Audiometer selection and setup"));
        QVERIFY(child<QGroupBox>(window, "grpPort")->isHidden());
        QVERIFY(child<QGroupBox>(window, "grpAudiometers")->isHidden());
        QVERIFY(child<QGroupBox>(window, "grpBaud")->isHidden());
        choose(window, QStringLiteral("Maico MA 30"));
        QVERIFY(!child<QGroupBox>(window, "grpPort")->isHidden());
        QVERIFY(!child<QGroupBox>(window, "grpAudiometers")->isHidden());
        QVERIFY(child<QGroupBox>(window, "grpBaud")->isHidden());
        QVERIFY(child<QGroupBox>(window, "grpFineTuning")->isHidden());
    }

    void as216SelectsFastBaudAndOneTick() {
        settings.MA800Ticks = 6;
        TFrmSetAudio window(settings);
        child<QCheckBox>(window, "chk1500")->setChecked(false);
        choose(window, QStringLiteral("Interac. AS 216"));
        QVERIFY(!child<QGroupBox>(window, "grpBaud")->isHidden());
        QVERIFY(child<QRadioButton>(window, "rbBaud57600")->isHidden());
        QVERIFY(child<QRadioButton>(window, "rbBaud38400")->isChecked());
        QCOMPARE(child<QRadioButton>(window, "rbBaud38400")->text(), QStringLiteral("38400"));
        QCOMPARE(child<QSpinBox>(window, "spinTicks")->value(), 1);
        QCOMPARE(child<QLabel>(window, "lblNormalTicks")->text(), QStringLiteral("1"));
        QVERIFY(!child<QGroupBox>(window, "grpFineTuning")->isHidden());
        QVERIFY(child<QCheckBox>(window, "chk1500")->isChecked());
        exitWindow(window);

        QCOMPARE(window.result(), int(QDialog::Accepted));
        const Settings stored = reread();
        QCOMPARE(stored.CurrentAudio, QStringLiteral("AS216"));
        QCOMPARE(stored.BaudRate, 38400);
        QCOMPARE(stored.Parity, QStringLiteral("E"));
        QCOMPARE(stored.StopBits, 2);
        QCOMPARE(stored.DataBits, 8);
        QCOMPARE(stored.MA800Ticks, 1);
        QVERIFY(prompter.shown.empty());
    }

    void ad229HasNoFineTuning() {
        TFrmSetAudio window(settings);
        choose(window, QStringLiteral("Interac. AD 229"));
        QVERIFY(child<QGroupBox>(window, "grpFineTuning")->isHidden());
        choose(window, QStringLiteral("Interac. AD 226"));
        QVERIFY(!child<QGroupBox>(window, "grpFineTuning")->isHidden());
    }

    void xetaAt57600() {
        TFrmSetAudio window(settings);
        choose(window, QStringLiteral("Madsen Xeta"));
        QVERIFY(!child<QRadioButton>(window, "rbBaud57600")->isHidden());
        QCOMPARE(child<QRadioButton>(window, "rbBaud38400")->text(), QStringLiteral("38400  x  "));
        child<QRadioButton>(window, "rbBaud57600")->setChecked(true);
        child<QComboBox>(window, "cboDevice")->setCurrentText(QStringLiteral("/dev/ttyUSB1"));
        QCOMPARE(child<QLabel>(window, "lblDevice")->text(), QStringLiteral("Using /dev/ttyUSB1"));
        exitWindow(window);
        const Settings stored = reread();
        QCOMPARE(stored.BaudRate, 57600);
        QCOMPARE(stored.Parity, QStringLiteral("E"));
        QCOMPARE(stored.StopBits, 1);
        QCOMPARE(stored.DataBits, 8);
        QCOMPARE(LoadPortDevice(stored.WorkstationIniPath), QStringLiteral("/dev/ttyUSB1"));
    }

    void ad27AutoStoresItsFixedParameters() {
        TFrmSetAudio window(settings);
        choose(window, QStringLiteral("Interac. AD 27    (Auto)"));
        QVERIFY(!child<QCheckBox>(window, "chkCancelIncrement")->isHidden());
        child<QCheckBox>(window, "chkCancelIncrement")->setChecked(false);
        exitWindow(window);
        const Settings stored = reread();
        QCOMPARE(stored.BaudRate, 9600);
        QCOMPARE(stored.Parity, QStringLiteral("E"));
        QCOMPARE(stored.StopBits, 2);
        QCOMPARE(stored.DataBits, 7);
        QCOMPARE(stored.AD27Inc, QStringLiteral("Y"));
    }

    void closingOtherwiseStoresNothing() {
        TFrmSetAudio window(settings);
        choose(window, QStringLiteral("Madsen Xeta"));
        child<QLineEdit>(window, "edtCorr7")->setText(QStringLiteral("40"));
        child<QCheckBox>(window, "chk1500")->setChecked(false);
        window.show();
        window.close();
        QCOMPARE(settings.CurrentAudio, QStringLiteral("MANUAL"));
        QCOMPARE(settings.HeadsetCorr[0], 10);
        QVERIFY(FittedWith1500Hz());
        QVERIFY(!QFile::exists(settings.SystemFilePath));
    }

    void headsetCorrectionsAndPortNumber() {
        TFrmSetAudio window(settings);
        choose(window, QStringLiteral("Interac. AS 216"));
        auto* ticks = child<QSpinBox>(window, "spinTicks");
        ticks->setValue(0);
        QCOMPARE(ticks->value(), 1);
        ticks->setValue(60);
        QCOMPARE(ticks->value(), 50);
        auto* port = child<QSpinBox>(window, "spinComPort");
        port->setValue(3);
#ifndef Q_OS_WIN
        QCOMPARE(child<QLabel>(window, "lblDevice")->text(), QStringLiteral("COM 3 is /dev/ttyS2"));
#endif
        auto* corr = child<QLineEdit>(window, "edtCorr8");
        corr->clear();
        QTest::keyClicks(corr, QStringLiteral("157"));
        QCOMPARE(corr->text(), QStringLiteral("15"));
        child<QLineEdit>(window, "edtCorr9")->clear(); // blank keeps the stored value
        child<QCheckBox>(window, "chkCorrection")->setChecked(true);
        exitWindow(window);
        const Settings stored = reread();
        QCOMPARE(stored.ComPort, 3);
        QCOMPARE(stored.MA800Ticks, 50);
        QCOMPARE(stored.HeadsetCorr[1], 15);
        QCOMPARE(stored.HeadsetCorr[2], 5);
        QVERIFY(stored.HeadsetCorrection);
    }

    void writeErrorsAreReported() {
        settings.WorkstationIniPath = settings.DataFolder + QStringLiteral("/no/Z_BENCH2.ini");
        TFrmSetAudio window(settings);
        exitWindow(window);
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("IniFile Write Error")});
        QCOMPARE(prompter.beeps, 1);
    }
};

} // namespace

QTEST_MAIN(SetAudioWindow)
#include "set_audio_window_test.moc"
