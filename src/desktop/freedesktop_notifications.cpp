/*
 * Sends desktop notifications to the freedesktop notification service on the session bus, once it
 * is running or can be started there. The icon travels as raw RGBA pixels in the "image-data"
 * hint: a small struct holds them, its two D-Bus stream operators write and read it as one
 * structure, and its type is registered with D-Bus on the first send, before any hint is built.
 */
#include "desktop/freedesktop_notifications.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QVariantMap>

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";

// The "image-data" hint: raw pixels, so the notification carries the program's own icon without
// a file on disk.
struct NotificationImage {
  int width = 0;
  int height = 0;
  int row_stride = 0;
  bool has_alpha = true;
  int bits_per_sample = 8;
  int channels = 4;
  QByteArray data;
};

}  // namespace

// Lets QVariant::fromValue hold the struct, which the hint map needs.
Q_DECLARE_METATYPE(NotificationImage)

namespace {

QDBusArgument& operator<<(QDBusArgument& out, const NotificationImage& image) {
  out.beginStructure();
  // The field order sets the structure's D-Bus signature and must match the reading operator
  // below.
  out << image.width << image.height << image.row_stride << image.has_alpha << image.bits_per_sample
      << image.channels << image.data;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, NotificationImage& image) {
  in.beginStructure();
  in >> image.width >> image.height >> image.row_stride >> image.has_alpha >> image.bits_per_sample >>
      image.channels >> image.data;
  in.endStructure();
  return in;
}

}  // namespace

namespace tavelin::qt {

bool freedesktop_notifications_available() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  QDBusConnectionInterface* names = bus.interface();
  // A service that is not running but can be activated counts too: the bus starts it on the first
  // call.
  if (names->isServiceRegistered(QString::fromLatin1(kService)).value()) return true;
  return names->activatableServiceNames().value().contains(QString::fromLatin1(kService));
}

bool send_freedesktop_notification(const QString& app_name, const QString& title, const QString& body,
                                   const RgbaImage& icon) {
  // The static makes the registration run once, before the first image is put in a hint.
  static const QMetaType registered = qDBusRegisterMetaType<NotificationImage>();
  (void)registered;
  QVariantMap hints;
  if (!icon.pixels.empty()) {
    // A 32 x 32 icon gives a row stride of 128 and 4,096 bytes of data: four 8-bit channels, with
    // alpha.
    NotificationImage image{static_cast<int>(icon.width), static_cast<int>(icon.height),
                            static_cast<int>(icon.width * 4), true, 8, 4,
                            QByteArray(reinterpret_cast<const char*>(icon.pixels.data()),
                                       static_cast<qsizetype>(icon.pixels.size()))};
    hints.insert(QStringLiteral("image-data"), QVariant::fromValue(image));
  }
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService),
                                                     QStringLiteral("/org/freedesktop/Notifications"),
                                                     QString::fromLatin1(kService), QStringLiteral("Notify"));
  // Replace id 0 asks for a new notification; an empty icon name and an empty action list go with
  // it, and a timeout of -1 leaves the duration to the server.
  call << app_name << quint32(0) << QString() << title << body << QStringList() << hints << qint32(-1);
  return QDBusConnection::sessionBus().send(call);
}

}  // namespace tavelin::qt
