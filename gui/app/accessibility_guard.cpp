#include "gui/app/accessibility_guard.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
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
const QString kAccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int kWatchMilliseconds = 1000;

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
    explicit BridgeGuard(QDBusVirtualObject* bridge, QObject* parent)
        : QDBusVirtualObject(parent), bridge_(bridge) {}

    QDBusVirtualObject* bridge() const { return bridge_; }

    QString introspect(const QString& path) const override {
        return bridge_ ? bridge_->introspect(path) : QString();
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == kPropertiesInterface &&
            message.member() == QStringLiteral("GetAll"))
            return answerGetAll(message, connection);
        return bridge_ && bridge_->handleMessage(message, connection);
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

    QPointer<QDBusVirtualObject> bridge_;
};

// Puts the guard in front of the bridge once the bridge is on the bus, and again whenever the
// bridge registers anew.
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
    watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, qApp, placeGuard);
    watch->start(kWatchMilliseconds);
    QTimer::singleShot(0, qApp, placeGuard);
}

} // namespace zentora::gui
