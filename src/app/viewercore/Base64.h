#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

// Standard base64 (RFC 4648 alphabet, "=" filling the last group) read straight from UTF-16 text:
// the photo arrives as a QString of about 140,000 characters for every punch. nullopt for any
// character outside the alphabet or misplaced padding.
std::optional<QByteArray> DecodeBase64(QStringView text);
