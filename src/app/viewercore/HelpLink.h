#pragma once

#include <QString>
#include <QUrl>

// What the shell is asked to open for a help link: an existing local file or folder as that file
// (a Windows path such as C:\Program Files\... would otherwise read as a URL of scheme "c"); any
// other link as written.
QUrl helpLinkUrl(const QString &link);
