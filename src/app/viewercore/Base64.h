#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <optional>

// Standard base64 (RFC 4648 alphabet, "=" filling the last group) read straight from UTF-16 text,
// without a Latin-1 copy of a photo's 140,000 characters first. nullopt for any character outside
// the alphabet or misplaced padding.
std::optional<QByteArray> DecodeBase64(QStringView text);
// The same read from the reply's own bytes, with no UTF-16 text in between.
std::optional<QByteArray> DecodeBase64(QByteArrayView text);
