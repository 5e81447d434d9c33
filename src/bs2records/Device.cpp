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

} // namespace

void TDevice::Load(const json::Value &jv) {
  Id = bs2::requiredMember(jv, "id").text();
  Name = bs2::requiredMember(jv, "name").text();
  Status = bs2::toInteger(bs2::requiredMember(jv, "status"));
  DeviceType.Id = bs2::requiredMember(jv, "device_type_id.id").text();
  DeviceType.Name = bs2::requiredMember(jv, "device_type_id.name").text();

  if (std::optional<json::Value> v = jv.path("device_group_id.id"))
    DeviceGroup.Id = v->text();
  if (std::optional<json::Value> v = jv.path("device_group_id.name"))
    DeviceGroup.Name = v->text();

  Version = compactOrEmptyObject(jv, "version");
  Lan = compactOrEmptyObject(jv, "lan");

  std::optional<json::Value> tna = jv.member("tna");
  if (!tna)
    return;
  if (std::optional<json::Value> v = tna->member("mode"))
    TnaMode = v->text();
  if (std::optional<json::Value> v = tna->member("fixed_code"))
    TnaFixedCode = bs2::toInteger(*v);
  if (std::optional<json::Value> v = tna->member("required"))
    TnaRequired = bs2::isTrueText(*v);
  if (std::optional<json::Value> keys = tna->member("tna_keys")) {
    int counter = 1;
    for (const json::Value &element : keys->elements()) {
      tnaKeys.emplace_back();
      tnaKeys.back().Load(element, counter);
      ++counter;
    }
  }
}
