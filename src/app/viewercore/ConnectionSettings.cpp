#include "app/viewercore/ConnectionSettings.h"

#include "app/viewercore/AddressFromUrl.h"
#include "settings/APIRegistry.h"
#include "settings/Crypt.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsNames.h"

using namespace Qt::StringLiterals;

namespace {

template <typename ReadString> ConnectionSettings readWith(ReadString readString) {
  namespace N = SettingsNames;
  ConnectionSettings s;
  s.protocol = readString(N::ApiProtocol);
  s.address = readString(N::ApiIp);
  s.port = readString(N::ApiPort);
  s.url = readString(N::ApiUrl);
  s.taPort = readString(N::ApiTaPort);
  s.loginId = readString(N::UserId);
  const QString encoded = readString(N::Password);
  if (!encoded.isEmpty())
    s.password = TCrypt::DecodePWDEx(encoded, TCrypt::ProgramSecurityString());
  s.caFile = readString(N::ApiCaFile);
  return s;
}

} // namespace

ConnectionSettings ConnectionSettings::read(TAPIRegistry &store) {
  return readWith([&store](const QString &name) { return store.ReadString(name); });
}

ConnectionSettings ConnectionSettings::read(const ProgramSettings &settings) {
  return readWith([&settings](const QString &name) { return settings.string(name); });
}

ConnectionFields connectionFields(const ConnectionSettings &stored) {
  ConnectionFields f;
  f.http = stored.pageUsesHttp();
  f.address = stored.address;
  QString port = stored.port;
  if (f.address.isEmpty() && !stored.url.isEmpty()) {
    const TAddressAndPort derived = AddressFromApiUrl(stored.url);
    f.address = derived.address;
    if (!derived.port.isEmpty()) {
      f.derivedPort = derived.port;
      port = derived.port;
    }
  }
  f.port = !port.isEmpty() ? port : f.http ? u"80"_s : u"443"_s;
  f.taPort = !stored.taPort.isEmpty() ? stored.taPort : f.http ? u"3000"_s : u"3002"_s;
  return f;
}
