/*
 * Builds the frameless, always-on-top start-up window: a large bold title, fixed lines of text,
 * and an empty label that showDataPath fills once the settings have been read.
 */
#include "gui/app/splash_window.h"

#include "core/version.h"
#include "gui/app/about_box.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace zentora::gui {

TFrmSplash::TFrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FrmSplash"));
    setWindowTitle(QStringLiteral("Zentora"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Zentora"), this);
    QFont font = title->font();
    font.setPointSize(font.pointSize() + 10);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    for (const QString& text :
         {QStringLiteral("Loading ..."), QStringLiteral("Version ") + applicationVersion(),
          BuildDateText(), QStringLiteral("Zentora Audio - hearing conservation records")}) {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    path_ = new QLabel(this);
    path_->setAlignment(Qt::AlignCenter);
    layout->addWidget(path_);
    setMinimumSize(420, 220);
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(210, 110));
}

void TFrmSplash::showDataPath(const QString& folder) {
    // Native separators show the folder as the platform writes it, for example with backslashes on
    // Windows.
    path_->setText(QStringLiteral("Data Path= ") + QDir::toNativeSeparators(folder));
}

} // namespace zentora::gui
