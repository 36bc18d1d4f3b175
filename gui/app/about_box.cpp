/*
 * Builds the modal about dialog. It gathers memory figures from /proc/meminfo along with the
 * version, build date, computer, user, system and folders into text lines. These are shown under a
 * bold title with a Close button, and the dialog is placed around a fixed reference rectangle.
 */
#include "gui/app/about_box.h"

#include "core/version.h"
#include "gui/data/window_placement.h"

#include <QCoreApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

namespace zentora::gui {

// Reads MemTotal and MemAvailable, both in kB. When the file cannot be opened, the status is
// returned just as it was constructed.
MemoryStatus ReadMemoryStatus() {
    MemoryStatus status;
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return status;
    qint64 available = -1;
    const auto lines = QString::fromLatin1(file.readAll()).split(u'\n');
    for (const auto& line : lines) {
        const auto parts = line.simplified().split(u' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == u"MemTotal:")
            status.totalKb = parts[1].toLongLong();
        else if (parts[0] == u"MemAvailable:")
            available = parts[1].toLongLong();
    }
    // Load is the share not available. With a total of 8000000 and 2000000 available,
    // 2000000*100/8000000 is 25, giving 75 %. The load is not computed when either value is
    // missing.
    if (status.totalKb > 0 && available >= 0)
        status.loadPercent = static_cast<int>(100 - available * 100 / status.totalKb);
    return status;
}

QString BuildDateText() {
    // __DATE__ pads a one-digit day with a space, which simplified() collapses so the "MMM d yyyy"
    // format matches. The C locale supplies English month names, and if parsing fails the raw text
    // is shown.
    const QDate built = QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(),
                                            QStringLiteral("MMM d yyyy"));
    return built.isValid() ? built.toString(QStringLiteral("dd/MM/yyyy"))
                           : QString::fromLatin1(__DATE__);
}

TFrmAbout::TFrmAbout(const Settings& settings, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowTitle(QStringLiteral("About Zentora"));
    setModal(true);
    const MemoryStatus memory = ReadMemoryStatus();
    // The default locale groups the memory figure with its own separators.
    const QLocale locale;
    lines_ = {
        QStringLiteral("Physical memory: ") + locale.toString(memory.totalKb) +
            QStringLiteral(" KB"),
        QStringLiteral("Memory in use: ") + QString::number(memory.loadPercent) +
            QStringLiteral(" %"),
        QStringLiteral("Version ") + applicationVersion(),
        QStringLiteral("Created ") + BuildDateText(),
        QStringLiteral("Computer: ") + settings.ComputerName,
        QStringLiteral("User: ") + settings.UserName,
        QStringLiteral("Operating system: ") + QSysInfo::prettyProductName() +
            QStringLiteral(" Ver. ") + QSysInfo::kernelVersion(),
        QStringLiteral("Data folder: ") + QDir::toNativeSeparators(settings.DataFolder).toUpper(),
        QStringLiteral("Program folder: ") +
            QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toUpper(),
    };
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Zentora Audio"), this);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 4);
    title->setFont(font);
    layout->addWidget(title);
    for (const auto& line : lines_)
        layout->addWidget(new QLabel(line, this));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("BtnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    // adjustSize() runs before placement so that rect() has the final size.
    adjustSize();
    const QRect reference(10, 30, 632, 434); // the dialog reference rectangle, 20 lower
    // The point passed is the top-left at which the dialog's centre meets the reference
    // rectangle's centre.
    PlaceWindow(this, reference.center() - rect().center());
}

} // namespace zentora::gui
