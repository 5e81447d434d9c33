// list-devices: logs in to a BioStar 2 server, lists its devices and prints its last 10 events.
//   list-devices https://10.0.0.5:443/api/ admin      (the password from VISTREL_PASSWORD or stdin)
#include <vistrel/bs2api/BS2Errors.h>
#include <vistrel/bs2api/BS2_API_Socket_D12.h>
#include <vistrel/core/Exception.h>

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

void print(const QString &line) { std::puts(line.toUtf8().constData()); }

} // namespace

int main(int argc, char **argv) {
  QCoreApplication application(argc, argv); // the client's sockets and certificates are Qt's
  if (argc != 3) {
    std::fputs(
        "usage: list-devices API-URL LOGIN-ID  (the password from VISTREL_PASSWORD or standard input)\n",
        stderr);
    return 2;
  }
  std::string password;
  if (const char *variable = std::getenv("VISTREL_PASSWORD"))
    password = variable;
  else
    std::getline(std::cin, password);

  try {
    TDM_BS2API api(nullptr);
    TResponse response;
    // Raises bs2api::LoginRefused ("Invalid Login") when the server refuses the login.
    api.Login(response, QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
              QString::fromStdString(password), QString());

    TDevices devices;
    api.getDevicesList(response, devices);
    print(QStringLiteral("Devices:"));
    for (const TDevice &device : devices.device)
      print(QStringLiteral("  %1  %2%3")
                .arg(device.Id, device.Name, device.Status == 1 ? QString() : QStringLiteral(" (offline)")));

    // The newest ten events of the last 30 days, one page, each loaded into a record.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    bs2api::EventFilter window;
    window.from = now.addDays(-30).toString(Qt::ISODateWithMs);
    window.to = now.toString(Qt::ISODateWithMs);
    window.newestFirst = true;
    print(QStringLiteral("Last events:"));
    api.searchEventPages(response, window, 10, 10, [](const json::Value &row) {
      TMarcatge event;
      event.Load(row);
      print(QStringLiteral("  %1  %2  %3")
                .arg(event.Datetime, event.Device.Name,
                     event.User.Name.isEmpty() ? QStringLiteral("-") : event.User.Name));
      return true;
    });
    if (!response.ok)
      print(QStringLiteral("  (the server refused the search: %1)").arg(response.message));

    api.Logout(response);
  } catch (const Exception &e) {
    std::fprintf(stderr, "list-devices: %s\n", e.what());
    return 1;
  }
  return 0;
}
