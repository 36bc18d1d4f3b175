#include "core/version.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zentora"));
    QApplication::setApplicationVersion(zentora::applicationVersion());

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zentora"));
    window.setCentralWidget(
        new QLabel(QStringLiteral("Zentora %1").arg(zentora::applicationVersion())));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
