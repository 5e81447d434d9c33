#pragma once

#include <QString>
#include <QStringList>

// A SHA-256 fingerprint ("AB:CD:...", 32 pairs) in lines of pairsPerLine pairs, never broken inside
// a pair. Every line but the last keeps its closing colon, so the lines read one after the other are
// the text "openssl x509 -noout -fingerprint -sha256" prints. Text that is not colon-separated pairs
// comes back as one line.
QStringList fingerprintLines(const QString &fingerprint, int pairsPerLine = 16);
