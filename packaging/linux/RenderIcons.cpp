// Renders the program's icon (the viewer's picture, drawn in code) at the sizes of the hicolor
// icon theme: OUTDIR/<N>x<N>/apps/vistrel.png. Run while building, on the offscreen platform.
#include "app/common/AppIcons.h"

#include <QDir>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
  QGuiApplication application(argc, argv);
  const QStringList arguments = QGuiApplication::arguments();
  if (arguments.size() < 3) {
    std::fputs("usage: vistrel-render-icons OUTDIR SIZE...\n", stderr);
    return 2;
  }
  for (const QString &sizeText : arguments.mid(2)) {
    bool ok = false;
    const int size = sizeText.toInt(&ok);
    const QString folder = arguments.at(1) + u"/"_s + sizeText + u"x"_s + sizeText + u"/apps"_s;
    if (!ok || size <= 0 || !QDir().mkpath(folder) ||
        !appIcon(TAppIcon::Viewer, size).save(folder + u"/vistrel.png"_s, "PNG")) {
      std::fprintf(stderr, "vistrel-render-icons: cannot write the %s icon\n", qUtf8Printable(sizeText));
      return 1;
    }
  }
  return 0;
}
