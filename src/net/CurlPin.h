#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

using CURL = void;

// The pinned-key options of one transfer, kept apart from the rest of the request set-up.
namespace net {

// With a pin: libcurl's pinned public key decides alone (chain and host-name checks off), and the
// certificate chain is gathered so a refusal can name the key it saw. Without one: nothing changes.
// Throws Exception when the TLS library cannot pin, before any check is turned off.
void applyPinnedKey(CURL *curl, const QByteArray &pin);

// The changed-certificate message when curlCode is the pin's refusal; nullopt for any other failure.
std::optional<QString> pinnedKeyRefusal(CURL *curl, int curlCode, const QByteArray &pin);

} // namespace net
