// Feeds any JSON the server might send to every record loader: as the record itself and, for an
// array, element by element. A loader may refuse with Exception; nothing else is allowed.
#include "bs2records/Card.h"
#include "bs2records/Device.h"
#include "bs2records/EventType.h"
#include "bs2records/IdName.h"
#include "bs2records/Marcatge.h"
#include "bs2records/User.h"
#include "bs2records/UserGroups.h"
#include "bs2records/WiegandFormat.h"
#include "json/JsonValue.h"

#include <cstdint>

namespace {

template <typename Record, typename... Extra> void load(const json::Value &v, Extra... extra) {
  Record record;
  try {
    record.Load(v, extra...);
  } catch (const Exception &) {
  }
}

void loadAll(const json::Value &v) {
  load<TIdName>(v);
  load<TCard>(v);
  load<TUser>(v, false);
  load<TUser>(v, true);
  load<TTnaKey>(v, 3);
  load<TDevice>(v);
  load<TEventType>(v);
  load<TMarcatge>(v);
  load<T2UserGroup>(v);
  load<TWiegandFormat>(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  json::Value root;
  try {
    root = json::Value::parse(
        QByteArrayView(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
  } catch (const json::ParseError &) {
    return 0;
  }
  loadAll(root);
  for (const json::Value &element : root.elements())
    loadAll(element);
  for (const json::Member &member : root.members())
    loadAll(member.value());
  return 0;
}
