#include "app/main/Main.h"
#include "app/main/CommandLine.h"
#include "app/main/DisplaySession.h"
#include "app/main/EndRequest.h"
#include "app/main/MemoryPolicy.h"
#include "app/main/ProgramNames.h"
#include "app/main/SingleInstance.h"
#include "app/main/WindowOpenGuard.h"

#include "core/Exception.h"
#include "net/AbortSwitch.h"
#include "update/UpdateBuildSettings.h"
#include "update/apiPelmarKeepAlive.h"

#include <QApplication>

#include <memory>
#include <optional>

int main(int argc, char *argv[]) {
  startup::returnLargeBlocksToTheSystem();
  const QStringList arguments = startup::argumentsOf(argc, argv);
  const startup::CommandLineOutcome command = startup::readCommandLine(arguments);
  if (!command.run)
    return startup::finish(command); // --help, --version or a wrong argument: no display needed
  // Qt would abort with its own advice; one line and exit code 1 say what is missing.
  if (const std::optional<startup::CommandLineOutcome> refused = startup::refuseWithoutDisplay(arguments))
    return startup::finish(*refused);
  std::optional<startup::WindowOpenGuard> openGuard(std::in_place);
  QApplication application(argc, argv);
  openGuard.reset();
  startup::nameProgram();
  // A log-out's SIGTERM closes the window as the operator would: the geometry is stored.
  startup::whenAskedToEnd([] { QCoreApplication::quit(); });
  startup::SingleInstance instance(startup::SingleInstance::sessionPaths());
  if (const std::optional<int> exitCode = startup::claimOrHandOver(instance))
    return *exitCode; // another copy runs and was brought to the front
  TAppSeams seams = TAppSeams::system();
  // Closing the window ends every server call still running, the update check's included.
  seams.abortSwitch = std::make_shared<net::AbortSwitch>();

  // The update-service client lives as long as the program; a build without a service has none.
  std::unique_ptr<TDM_apiPelmarKeepAlive> updateService;
  if (update::BuildHasService()) {
    try {
      updateService = std::make_unique<TDM_apiPelmarKeepAlive>();
      updateService->setAbortSwitch(seams.abortSwitch);
      // Asked on the server worker's thread only.
      seams.upgrade.ultimaVersio = [&updateService](const QString &aplicacio, QString &version,
                                                    QString &text) {
        return updateService->UltimaVersio(aplicacio, version, text);
      };
    } catch (const Exception &e) {
      seams.showMessage(nullptr, e.message()); // the program runs on without the check
    }
  }

  TFMain window(seams);
  QObject::connect(&instance, &startup::SingleInstance::raiseRequested, &window, &TFMain::bringToFront);
  // Whatever ends the event loop (a signal, the session's end) closes the window normally first.
  QObject::connect(&application, &QCoreApplication::aboutToQuit, &window, [&window] { window.close(); });
  // The session saves its state before it ends the program: the window's is stored then too.
  QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                   [&window] { window.storeWindow(); });
  window.showFirst(command.fullScreen);
  return QApplication::exec();
}
