#include "bs2records/Device.h"

#include "bs2records/ValueRules.h"

#include <type_traits>

static_assert(std::is_nothrow_move_constructible_v<TDevice>);

using namespace Qt::StringLiterals;

void TTnaKey::Load(const json::Value &jv, int _key) {
  Enabled = bs2::toBoolean(bs2::requiredMember(jv, "enabled"));
  Key = _key;
  Name = bs2::requiredMember(jv, "label").text();
}

namespace {

QString compactOrEmptyObject(const json::Value &jv, std::string_view name) {
  std::optional<json::Value> v = jv.member(name);
  return v ? v->toCompact() : u"{}"_s;
}

// The walk of Load, each step through `step`: a strict one lets the first error end the walk, a
// lenient one notes it and goes on.
template <class Step> void readDevice(TDevice &d, const json::Value &jv, Step &&step) {
  step([&] { d.Id = bs2::requiredMember(jv, "id").text(); });
  step([&] { d.Name = bs2::requiredMember(jv, "name").text(); });
  step([&] { d.Status = bs2::toInteger(bs2::requiredMember(jv, "status")); });
  step([&] { d.DeviceType.Id = bs2::requiredMember(jv, "device_type_id.id").text(); });
  step([&] { d.DeviceType.Name = bs2::requiredMember(jv, "device_type_id.name").text(); });

  if (std::optional<json::Value> v = jv.path("device_group_id.id"))
    d.DeviceGroup.Id = v->text();
  if (std::optional<json::Value> v = jv.path("device_group_id.name"))
    d.DeviceGroup.Name = v->text();

  d.Version = compactOrEmptyObject(jv, "version");
  d.Lan = compactOrEmptyObject(jv, "lan");

  std::optional<json::Value> tna = jv.member("tna");
  if (!tna)
    return;
  if (std::optional<json::Value> v = tna->member("mode"))
    d.TnaMode = v->text();
  if (std::optional<json::Value> v = tna->member("fixed_code"))
    step([&] { d.TnaFixedCode = bs2::toInteger(*v); });
  if (std::optional<json::Value> v = tna->member("required"))
    d.TnaRequired = bs2::isTrueText(*v);
  if (std::optional<json::Value> keys = tna->member("tna_keys")) {
    int counter = 1;
    for (const json::Value &element : keys->elements()) {
      d.tnaKeys.emplace_back();
      step([&] { d.tnaKeys.back().Load(element, counter); });
      ++counter;
    }
  }
}

} // namespace

void TDevice::Load(const json::Value &jv) {
  readDevice(*this, jv, [](auto &&read) { read(); });
}

QStringList TDevice::loadReadable(const json::Value &jv) {
  QStringList unread;
  readDevice(*this, jv, [&unread](auto &&read) {
    try {
      read();
    } catch (const Exception &e) {
      unread.append(e.message());
    }
  });
  return unread;
}
