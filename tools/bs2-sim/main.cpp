// bs2-sim: a BioStar 2 server simulator for trying the program and its client by hand.
#include "Simulator.h"
#include "core/Exception.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <cstdio>

namespace {

void print(const QString &line) {
  std::fputs(line.toLocal8Bit().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("bs2-sim"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "A BioStar 2 server simulator: REST under /api/, the event WebSocket at /wsapi and a control\n"
      "channel under /sim/ (loopback clients only), all on one port. See tools/bs2-sim/README.md."));
  parser.addHelpOption();
  const QCommandLineOption port(QStringLiteral("port"),
                                QStringLiteral("Port to listen on (0 = any free port)."), QStringLiteral("N"),
                                QStringLiteral("0"));
  const QCommandLineOption bind(QStringLiteral("bind"),
                                QStringLiteral("Address to listen on; only loopback unless told otherwise."),
                                QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
  const QCommandLineOption cert(QStringLiteral("cert"), QStringLiteral("PEM certificate (chain) for HTTPS."),
                                QStringLiteral("FILE"));
  const QCommandLineOption key(QStringLiteral("key"),
                               QStringLiteral("Unencrypted PEM private key for HTTPS."),
                               QStringLiteral("FILE"));
  const QCommandLineOption fixture(QStringLiteral("fixture"),
                                   QStringLiteral("JSON data set instead of the built-in one."),
                                   QStringLiteral("FILE"));
  const QCommandLineOption demo(
      QStringLiteral("demo"), QStringLiteral("Punch a random user at a random device every MS milliseconds."),
      QStringLiteral("MS"));
  const QCommandLineOption photoFormat(
      QStringLiteral("photo-format"),
      QStringLiteral("Drawn photos as jpeg (480x640 portraits, the default) or png (160x160 initials)."),
      QStringLiteral("FORMAT"), QStringLiteral("jpeg"));
  const QCommandLineOption sessionLifetime(
      QStringLiteral("session-lifetime"),
      QStringLiteral("End every session MS milliseconds after its login, as the server's time-out does."),
      QStringLiteral("MS"));
  const QCommandLineOption clockOffset(
      QStringLiteral("clock-offset"),
      QStringLiteral("Run the server's clock MS milliseconds ahead of this computer's (negative: behind)."),
      QStringLiteral("MS"));
  const QCommandLineOption loginVersion(
      QStringLiteral("login-version"),
      QStringLiteral("Send the login reply's \"version\" member with this dbBiostarVersion (no public\n"
                     "source shows the member, so it is left out unless asked for or in the fixture)."),
      QStringLiteral("TEXT"));
  const QCommandLineOption trailingSlash(
      QStringLiteral("refuse-trailing-slash"),
      QStringLiteral("on (the default, as servers from 2.9.10 on): a REST path ending in \"/\" or with an\n"
                     "empty segment is answered 404; off: matched without the slash, as older servers did."),
      QStringLiteral("on|off"), QStringLiteral("on"));
  parser.addOptions({port, bind, cert, key, fixture, demo, photoFormat, sessionLifetime, clockOffset,
                     loginVersion, trailingSlash});
  parser.process(app);

  bool ok = false;
  const uint portNumber = parser.value(port).toUInt(&ok);
  if (!ok || portNumber > 65535) {
    print(QStringLiteral("bs2-sim: --port needs a number from 0 to 65535"));
    return 2;
  }
  if (parser.isSet(cert) != parser.isSet(key)) {
    print(QStringLiteral("bs2-sim: --cert and --key go together"));
    return 2;
  }
  int demoMs = 0;
  if (parser.isSet(demo)) {
    demoMs = parser.value(demo).toInt(&ok);
    if (!ok || demoMs <= 0) {
      print(QStringLiteral("bs2-sim: --demo needs a positive number of milliseconds"));
      return 2;
    }
  }
  int lifetimeMs = 0;
  if (parser.isSet(sessionLifetime)) {
    lifetimeMs = parser.value(sessionLifetime).toInt(&ok);
    if (!ok || lifetimeMs <= 0) {
      print(QStringLiteral("bs2-sim: --session-lifetime needs a positive number of milliseconds"));
      return 2;
    }
  }
  qint64 offsetMs = 0;
  if (parser.isSet(clockOffset)) {
    offsetMs = parser.value(clockOffset).toLongLong(&ok);
    if (!ok) {
      print(QStringLiteral("bs2-sim: --clock-offset needs a number of milliseconds"));
      return 2;
    }
  }
  const QString slash = parser.value(trailingSlash).toLower();
  if (slash != u"on" && slash != u"off") {
    print(QStringLiteral("bs2-sim: --refuse-trailing-slash is on or off"));
    return 2;
  }
  const QString format = parser.value(photoFormat).toLower();
  if (format != u"jpeg" && format != u"png") {
    print(QStringLiteral("bs2-sim: --photo-format is jpeg or png"));
    return 2;
  }
  std::optional<bs2sim::TlsFiles> tls;
  if (parser.isSet(cert))
    tls = bs2sim::TlsFiles{parser.value(cert), parser.value(key)};

  try {
    bs2sim::Simulator simulator(parser.value(fixture));
    simulator.setRefuseTrailingSlash(slash == u"on");
    simulator.start(tls, static_cast<quint16>(portNumber), parser.value(bind));
    if (!QHostAddress(parser.value(bind)).isLoopback())
      print(QStringLiteral(
          "Warning: listening beyond this machine; the control channel still answers loopback only."));
    if (format == u"png")
      simulator.setPhotoFormat(bs2sim::PhotoFormat::Png);
    if (demoMs > 0)
      simulator.setDemoMode(demoMs);
    if (lifetimeMs > 0)
      simulator.setSessionLifetime(lifetimeMs);
    if (offsetMs != 0)
      simulator.setClockOffset(offsetMs);
    if (parser.isSet(loginVersion))
      simulator.setLoginVersion(parser.value(loginVersion));
    print(QStringLiteral("BioStar 2 simulator"));
    print(QStringLiteral("  REST API:  ") + simulator.apiUrl());
    print(QStringLiteral("  WebSocket: ") + simulator.wsUrl());
    print(QStringLiteral("  Control:   ") + simulator.apiUrl().chopped(4) + QStringLiteral("sim/"));
    print(QStringLiteral("  Login id:  ") + simulator.adminLogin());
    print(parser.isSet(fixture) ? QStringLiteral("  Password:  as given in the fixture")
                                : QStringLiteral("  Password:  ") + simulator.adminPassword() +
                                      QStringLiteral("  (made up for this run)"));
    if (demoMs > 0)
      print(QStringLiteral("  Demo:      a punch every ") + QString::number(demoMs) + QStringLiteral(" ms"));
    if (lifetimeMs > 0)
      print(QStringLiteral("  Sessions:  end ") + QString::number(lifetimeMs) +
            QStringLiteral(" ms after login"));
    if (slash == u"off")
      print(QStringLiteral("  Paths:     a trailing \"/\" is accepted, as before 2.9.10"));
    print(QStringLiteral("Press Ctrl+C to stop."));
    return QCoreApplication::exec();
  } catch (const Exception &e) {
    print(QStringLiteral("bs2-sim: ") + e.message());
    return 1;
  }
}
