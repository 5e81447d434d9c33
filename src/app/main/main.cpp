#include "app/main/Main.h"

#include "update/UpdateBuildSettings.h"
#include "update/apiPelmarKeepAlive.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[]) {
  QApplication application(argc, argv);
  TAppSeams seams = TAppSeams::system();

  // The update-service client lives as long as the program; a build without a service has none.
  std::unique_ptr<TDM_apiPelmarKeepAlive> updateService;
  if (update::BuildHasService()) {
    try {
      updateService = std::make_unique<TDM_apiPelmarKeepAlive>();
      seams.upgrade.ultimaVersio = [&updateService](const QString &aplicacio, QString &version,
                                                    QString &text) {
        return updateService->UltimaVersio(aplicacio, version, text);
      };
    } catch (const Exception &e) {
      seams.showMessage(nullptr, e.message()); // the program runs on without the check
    }
  }

  TFMain window(seams);
  window.show();
  return QApplication::exec();
}
