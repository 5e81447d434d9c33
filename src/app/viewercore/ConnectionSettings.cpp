#include "app/viewercore/ConnectionSettings.h"

#include "app/viewercore/AddressFromUrl.h"
#include "settings/APIRegistry.h"
#include "settings/Crypt.h"
#include "settings/SettingsNames.h"

using namespace Qt::StringLiterals;

ConnectionSettings ConnectionSettings::read(TAPIRegistry &store) {
  namespace N = SettingsNames;
  ConnectionSettings s;
  s.protocol = store.ReadString(N::ApiProtocol);
  s.address = store.ReadString(N::ApiIp);
  s.port = store.ReadString(N::ApiPort);
  s.url = store.ReadString(N::ApiUrl);
  s.taPort = store.ReadString(N::ApiTaPort);
  s.loginId = store.ReadString(N::UserId);
  const QString encoded = store.ReadString(N::Password);
  if (!encoded.isEmpty())
    s.password = TCrypt::DecodePWDEx(encoded, TCrypt::ProgramSecurityString());
  s.caFile = store.ReadString(N::ApiCaFile);
  return s;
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
