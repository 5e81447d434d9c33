#pragma once

#include <QString>

// The server address and API port read back from a stored "bs2-api-url" such as
// "https://10.0.0.5:8443/api/". The port is empty when the text names none.
struct TAddressAndPort {
  QString address;
  QString port;
};

TAddressAndPort AddressFromApiUrl(const QString &apiUrl);
