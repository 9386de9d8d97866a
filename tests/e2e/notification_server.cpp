// A desktop notification server for the end-to-end suite: it owns org.freedesktop.Notifications
// on the session bus it is given and writes every notification it receives as one JSON line
// {"app", "summary", "body"} on standard output, so that the suite reads what the user would see.
// It shows nothing. It prints "ready" once it owns the name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdio>

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";

void write_line(const QByteArray& line) {
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class NotificationServer : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    if (member == QLatin1String("Notify") && args.size() >= 5) {
      QJsonObject seen{{"app", args[0].toString()}, {"summary", args[3].toString()},
                       {"body", args[4].toString()}};
      write_line(QJsonDocument(seen).toJson(QJsonDocument::Compact));
      return connection.send(message.createReply(QVariant::fromValue(++last_id_)));
    }
    if (member == QLatin1String("GetCapabilities")) {
      return connection.send(message.createReply(QStringList{QStringLiteral("body")}));
    }
    if (member == QLatin1String("GetServerInformation")) {
      return connection.send(message.createReply(
          QList<QVariant>{QStringLiteral("tavelin-e2e"), QStringLiteral("tavelin"),
                          QStringLiteral("1"), QStringLiteral("1.2")}));
    }
    if (member == QLatin1String("CloseNotification")) {
      return connection.send(message.createReply());
    }
    return false;
  }

 private:
  quint32 last_id_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::fprintf(stderr, "notification server: no session bus\n");
    return 1;
  }
  NotificationServer server;
  if (!bus.registerVirtualObject(QString::fromLatin1(kPath), &server) ||
      !bus.registerService(QString::fromLatin1(kService))) {
    std::fprintf(stderr, "notification server: cannot own %s\n", kService);
    return 1;
  }
  write_line("ready");
  return app.exec();
}
