#include "app/viewercore/HelpLink.h"

#include <QFileInfo>

QUrl helpLinkUrl(const QString &link) {
  if (!link.isEmpty() && QFileInfo::exists(link))
    return QUrl::fromLocalFile(QFileInfo(link).absoluteFilePath());
  return QUrl(link);
}
