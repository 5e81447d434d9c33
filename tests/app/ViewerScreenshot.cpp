// app_viewer_screenshot FILE.png: the viewer showing one punch from the simulator's built-in data,
// grabbed from the real window (run it under xvfb-run for the X11 look).
#include "app/common/VistrelIdentity.h"
#include "app/main/Main.h"
#include "bs2-sim/Simulator.h"
#include "settings/APIRegistry.h"
#include "settings/Crypt.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

// Starts a simulator, stores settings that point the program at it in a temporary folder, opens
// the main window, pushes one punch of user 2 and saves the window's picture to the path given.
// The order matters: the configuration folder is redirected before the application and the store
// exist, and the settings are written before the window is built. It returns 2 for a wrong
// argument count, 1 after an Exception and 0 once the picture is saved.
int main(int argc, char *argv[]) {
  if (argc != 2) {
    std::fputs("usage: app_viewer_screenshot FILE.png\n", stderr);
    return 2;
  }
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  QApplication app(argc, argv);
  try {
    bs2sim::Simulator sim;
    sim.start();
    SetVistrelIdentity();
    const QString folder = AppIdentity().AppSettingsFolder;
    TAPIRegistry store(folder, true);
    store.WriteString(u"bs2-api-protocol"_s, u"http"_s);
    store.WriteString(u"bs2-api-ip"_s, u"127.0.0.1"_s);
    store.WriteString(u"bs2-api-port"_s, QString::number(sim.port()));
    store.WriteString(u"bs2-api-url"_s, sim.apiUrl());
    store.WriteString(u"bs2-userid"_s, sim.adminLogin());
    store.WriteString(u"bs2-password"_s,
                      TCrypt::EncodePWDEx(sim.adminPassword(), TCrypt::ProgramSecurityString(), 0, 5));
    store.WriteString(u"event_type_punches"_s, u"'4867'"_s);
    // The number in this setting's name has to be the device of the punch pushed below, as the
    // viewer ignores punches at devices that are not selected.
    store.WriteBool(u"device_541530001"_s, true);
    store.CloseKey();

    TAppSeams seams = TAppSeams::system();
    seams.showMessage = [](QWidget *, const QString &text) {
      std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    };
    TFMain window(seams);
    window.show();
    // The punch is held back until the feed has started.
    if (!sim.waitFor([&] { return sim.startedFeeds() == 1; }, 10000))
      throw Exception(u"the viewer did not open the event channel"_s);
    sim.pushEvent(sim.punchEventFor(u"2"_s, u"541530001"_s));
    if (!QTest::qWaitFor([&] { return window.L_viewer_name->text().contains(u"(Id. 2)"_s); }, 10000))
      throw Exception(u"the punch did not reach the viewer"_s);
    // Keeps events running a little longer, so that pending layout and painting can finish before
    // the grab.
    QTest::qWait(300);
    if (!window.grab().save(QString::fromLocal8Bit(argv[1])))
      throw Exception(u"cannot write "_s + QString::fromLocal8Bit(argv[1]));
    window.close();
  } catch (const Exception &e) {
    std::fprintf(stderr, "app_viewer_screenshot: %s\n", e.what());
    return 1;
  }
  return 0;
}
