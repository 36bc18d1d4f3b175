// The accessibility guard on a private message bus: in place before the first event is
// processed, and the program itself answering a reader's first queries instead of ending.
#include "gui/app/accessibility_guard.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Object path of the accessible root; getAll sends its queries here.
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");

// A message bus of the test's own, ended with the test.
class PrivateBus {
public:
    // Runs dbus-daemon in the foreground and reads the bus address from the first line it prints.
    // The address stays empty when the daemon is missing or prints nothing within 5 s, and each
    // test skips on an empty address.
    PrivateBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        process_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        if (process_.waitForStarted() && process_.waitForReadyRead(5000))
            address_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    // kill then wait, so the daemon never outlives the object.
    ~PrivateBus() {
        process_.kill();
        process_.waitForFinished();
    }
    QString address() const { return address_; }

private:
    QProcess process_;
    QString address_;
};

// The session bus's accessibility service as a desktop runs it: it gives the program the
// accessibility bus's address and says that a screen reader is on.
class AccessibilityService : public QDBusVirtualObject {
public:
    explicit AccessibilityService(QString address) : address_(std::move(address)) {}
    QString introspect(const QString&) const override { return {}; }
    // Answers GetAddress with the address given at construction (the tests pass the private bus
    // itself), any Get with true, and GetAll with IsEnabled and ScreenReaderEnabled both true. It
    // returns false for any other member.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QStringLiteral("GetAddress"))
            return connection.send(message.createReply(address_));
        if (message.member() == QStringLiteral("Get"))
            return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(true))));
        if (message.member() == QStringLiteral("GetAll")) {
            const QVariantMap all{{QStringLiteral("IsEnabled"), true},
                                  {QStringLiteral("ScreenReaderEnabled"), true}};
            return connection.send(message.createReply(all));
        }
        return false;
    }

private:
    QString address_;
};

// Builds a Properties.GetAll call for the Accessible interface on the root of the given service;
// the interface name is the call's one argument.
QDBusMessage getAll(const QString& service) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, kRoot, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("GetAll"));
    call << QStringLiteral("org.a11y.atspi.Accessible");
    return call;
}

} // namespace

class AccessibilityGuardTest : public QObject {
    Q_OBJECT

private slots:
    // Installed first thing, the guard holds the accessible objects' path before any event is
    // processed, and answers GetAll there.
    void guardHoldsThePathBeforeTheFirstEvent() {
        PrivateBus bus;
        if (bus.address().isEmpty())
            QSKIP("dbus-daemon is not installed");
        // Must be set before the guard is installed so that it connects to the private bus; it is
        // unset at the end so later tests start without it.
        qputenv("AT_SPI_BUS_ADDRESS", bus.address().toUtf8());
        QApplication::setApplicationName(QStringLiteral("GuardTest"));
        zentora::gui::InstallAccessibilityGuard();
        // Constructing by name looks up the existing connection named "a11y", so isConnected is
        // true only if the guard opened it.
        QDBusConnection a11y(QStringLiteral("a11y"));
        QVERIFY(a11y.isConnected());
        QVERIFY(a11y.objectRegisteredAt(QStringLiteral("/org/a11y/atspi/accessible")));

        QDBusConnection reader =
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("reader"));
        // The call is asynchronous and QTRY_VERIFY keeps the event loop turning, letting this same
        // process dispatch the guard's reply. Name must match the application name set above.
        QDBusPendingReply<QVariantMap> reply = reader.asyncCall(getAll(a11y.baseService()));
        QTRY_VERIFY(reply.isFinished());
        QVERIFY2(reply.isValid(), qPrintable(reply.error().message()));
        QCOMPARE(reply.value().value(QStringLiteral("Name")).toString(),
                 QStringLiteral("GuardTest"));
        QDBusConnection::disconnectFromBus(QStringLiteral("reader"));
        QDBusConnection::disconnectFromBus(QStringLiteral("a11y"));
        qunsetenv("AT_SPI_BUS_ADDRESS");
    }

    // The program on a display with a screen reader on, asked GetAll on its root from the
    // moment it is on the bus: it must still run afterwards.
    void programSurvivesAReaderFromItsStart() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            QSKIP("Xvfb is not installed");
        PrivateBus bus;
        if (bus.address().isEmpty())
            QSKIP("dbus-daemon is not installed");

        QProcess display;
        // -displayfd 1 makes Xvfb print its display number on stdout; a ':' is put in front to
        // form DISPLAY.
        display.start(xvfb,
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1024x768x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(display.waitForStarted());
        QVERIFY(display.waitForReadyRead(10000));
        const QString displayName = u':' + QString::fromUtf8(display.readLine()).trimmed();

        QTemporaryDir folder;
        QProcess program;
        // The child runs on the Xvfb display with the private bus as its session bus and a
        // temporary HOME. AT_SPI_BUS_ADDRESS is removed, so the program has to ask org.a11y.Bus
        // for the accessibility bus address.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), displayName);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        env.insert(QStringLiteral("HOME"), folder.path());
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(folder.path());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);

        QDBusConnection reader =
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("reader"));
        QVERIFY(reader.isConnected());
        // The service lives on the reader's connection, so the address the program gets back is
        // the same private bus the reader queries.
        AccessibilityService service(bus.address());
        QVERIFY(reader.registerVirtualObject(QStringLiteral("/org/a11y/bus"), &service));
        QVERIFY(reader.registerService(QStringLiteral("org.a11y.Bus")));
        // Names taken before the start are skipped later, so only unique names (":…") that appear
        // afterwards are queried.
        const QStringList before = reader.interface()->registeredServiceNames().value();
        program.start(QStringLiteral(ZENTORA_APP_PATH), {});
        QVERIFY(program.waitForStarted());

        // Every new name on the bus is asked, over and over, for the first two seconds.
        int answered = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000 && program.state() == QProcess::Running) {
            for (const QString& name : reader.interface()->registeredServiceNames().value()) {
                if (!name.startsWith(u':') || before.contains(name) || name == reader.baseService())
                    continue;
                // BlockWithGui keeps events flowing while waiting up to 500 ms. This lets the
                // reader's own org.a11y.Bus service answer the program during the call.
                const QDBusMessage reply = reader.call(getAll(name), QDBus::BlockWithGui, 500);
                if (reply.type() == QDBusMessage::ReplyMessage)
                    ++answered;
            }
            QTest::qWait(5);
        }
        // The state is read before kill, and the verifies come after all cleanup, so a failure
        // still ends the child processes and the daemon.
        const bool running = program.state() == QProcess::Running;
        program.kill();
        program.waitForFinished();
        display.kill();
        display.waitForFinished();
        reader.unregisterObject(QStringLiteral("/org/a11y/bus"));
        QDBusConnection::disconnectFromBus(QStringLiteral("reader"));
        QVERIFY2(running, "the program ended while a reader asked it");
        // At least one GetAll answered shows the program was queried on the bus and replied, not
        // merely still alive.
        QVERIFY(answered > 0);
    }
};

QTEST_MAIN(AccessibilityGuardTest)
#include "accessibility_guard_test.moc"
