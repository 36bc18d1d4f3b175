#include "gui/app/accessibility_guard.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QLocale>
#include <QPointer>
#include <QTimer>

namespace zentora::gui {

namespace {

const QString kBusName = QStringLiteral("a11y");
const QString kObjectPath = QStringLiteral("/org/a11y/atspi/accessible");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
// The bridge registers itself here for its key events; its adaptor is its child.
const QString kEventControllerPath =
    QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller");
const QString kAccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int kWatchMilliseconds = 1000;
constexpr int kAddressTimeoutMilliseconds = 1000;

QAccessibleInterface* interfaceAt(const QString& path) {
    if (path == kRootPath)
        return QAccessible::queryAccessibleInterface(qApp);
    const QString id = path.mid(kObjectPath.size() + 1);
    bool ok = false;
    const uint number = id.toUInt(&ok);
    return ok ? QAccessible::accessibleInterface(QAccessible::Id(number)) : nullptr;
}

QString pathOf(QAccessibleInterface* iface) {
    if (!iface || iface->object() == qApp)
        return kRootPath;
    return kObjectPath + u'/' + QString::number(QAccessible::uniqueId(iface));
}

class BridgeGuard : public QDBusVirtualObject {
public:
    // Without a bridge the guard finds it when the first query comes (it holds the path the
    // bridge would have taken).
    explicit BridgeGuard(QDBusVirtualObject* bridge, QObject* parent)
        : QDBusVirtualObject(parent), bridge_(bridge) {}

    QString introspect(const QString& path) const override {
        QDBusVirtualObject* to = bridge(QDBusConnection(kBusName));
        return to ? to->introspect(path) : QString();
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == kPropertiesInterface &&
            message.member() == QStringLiteral("GetAll"))
            return answerGetAll(message, connection);
        QDBusVirtualObject* to = bridge(connection);
        return to && to->handleMessage(message, connection);
    }

private:
    // The properties of the Accessible interface; other interfaces have none to list here
    // (their readers ask for each property by name).
    bool answerGetAll(const QDBusMessage& message, const QDBusConnection& connection) {
        QVariantMap properties;
        QAccessibleInterface* iface = interfaceAt(message.path());
        const QString wanted =
            message.arguments().isEmpty() ? QString() : message.arguments().at(0).toString();
        if (iface && iface->isValid() && wanted == kAccessibleInterface) {
            properties.insert(QStringLiteral("Name"), iface->text(QAccessible::Name));
            properties.insert(QStringLiteral("Description"), iface->text(QAccessible::Description));
            properties.insert(QStringLiteral("ChildCount"), iface->childCount());
            properties.insert(QStringLiteral("Locale"), QLocale().name());
            QDBusArgument parent;
            parent.beginStructure();
            parent << connection.baseService()
                   << QDBusObjectPath(message.path() == kRootPath
                                          ? QStringLiteral("/org/a11y/atspi/null")
                                          : pathOf(iface->parent()));
            parent.endStructure();
            properties.insert(QStringLiteral("Parent"), QVariant::fromValue(parent));
        }
        return connection.send(message.createReply(QVariant::fromValue(properties)));
    }

    QDBusVirtualObject* bridge(const QDBusConnection& connection) const {
        if (!bridge_) {
            if (QObject* owner = connection.objectRegisteredAt(kEventControllerPath)) {
                for (QObject* child : owner->children()) {
                    auto* adaptor = qobject_cast<QDBusVirtualObject*>(child);
                    if (adaptor && adaptor != this) {
                        bridge_ = adaptor;
                        break;
                    }
                }
            }
        }
        return bridge_;
    }

    mutable QPointer<QDBusVirtualObject> bridge_;
};

// The accessibility bus as the bridge finds it: the address in the environment, else the one
// the session bus's accessibility service gives. Empty when there is none.
QString accessibilityBusAddress() {
    const QString fromEnvironment = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QDBusConnection session = QDBusConnection::sessionBus();
    // As the bridge does: a service that is not running is not started for it.
    if (!session.isConnected() || !session.interface() ||
        !session.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value())
        return {};
    const QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage reply = session.call(ask, QDBus::Block, kAddressTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().toString();
}

// Takes the bridge's place before the bridge can register: the bridge reaches the bus through
// the connection of this name, and its own registration then fails on the taken path, so no
// query ever reaches it unguarded.
void standInFront() {
    const QString address = accessibilityBusAddress();
    if (address.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::connectToBus(address, kBusName);
    if (!bus.isConnected() || bus.objectRegisteredAt(kObjectPath))
        return;
    auto* guard = new BridgeGuard(nullptr, qApp);
    if (!bus.registerVirtualObject(kObjectPath, guard, QDBusConnection::SubPath))
        delete guard;
}

// Puts the guard in front of a bridge that registered first (the accessibility bus came up
// after the start), and again whenever the bridge registers anew.
void placeGuard() {
    QDBusConnection bus(kBusName);
    if (!bus.isConnected())
        return;
    QObject* registered = bus.objectRegisteredAt(kObjectPath);
    if (!registered || dynamic_cast<BridgeGuard*>(registered))
        return;
    auto* bridge = qobject_cast<QDBusVirtualObject*>(registered);
    if (!bridge)
        return;
    auto* guard = new BridgeGuard(bridge, bridge);
    bus.unregisterObject(kObjectPath);
    if (!bus.registerVirtualObject(kObjectPath, guard, QDBusConnection::SubPath)) {
        bus.registerVirtualObject(kObjectPath, bridge, QDBusConnection::SubPath);
        delete guard;
    }
}

} // namespace

void InstallAccessibilityGuard() {
    static QTimer* watch = nullptr;
    if (watch || !qApp)
        return;
    standInFront();
    watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, qApp, placeGuard);
    watch->start(kWatchMilliseconds);
    QTimer::singleShot(0, qApp, placeGuard);
}

} // namespace zentora::gui
