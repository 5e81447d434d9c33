#include "bs2records/Card.h"

#include "bs2records/ValueRules.h"

namespace {

// The server's one-byte codes; anything else keeps the card's current value.
std::optional<std::uint8_t> byteCode(const std::optional<json::Value> &value) {
  if (!value)
    return std::nullopt;
  std::optional<int> v = bs2::tryInteger(*value);
  if (!v || *v < 0 || *v > 255)
    return std::nullopt;
  return static_cast<std::uint8_t>(*v);
}

} // namespace

void TCard::Load(const json::Value &jv) {
  if (std::optional<json::Value> v = jv.member("id"))
    Id = v->text();
  if (std::optional<json::Value> v = jv.member("card_id"))
    CardId = v->text();
  if (std::optional<json::Value> v = jv.member("display_card_id"))
    DisplayCardId = v->text();
  if (std::optional<json::Value> v = jv.member("status"))
    Status = bs2::toInteger(*v);
  if (std::optional<json::Value> v = jv.member("is_blocked"))
    IsBlocked = bs2::isTrueText(*v);
  if (std::optional<json::Value> v = jv.member("is_assigned"))
    IsAssigned = bs2::isTrueText(*v);
  if (std::optional<json::Value> v = jv.member("mobile_card"))
    MobileCard = bs2::isTrueText(*v);
  std::optional<json::Value> type = jv.member("card_type");
  if (!type)
    return;
  if (std::optional<std::uint8_t> code = byteCode(type->member("id")))
    TypeId = static_cast<TCard_Id>(*code);
  if (std::optional<json::Value> v = type->member("name"))
    TypeName = v->text();
  if (std::optional<std::uint8_t> code = byteCode(type->member("type")))
    TypeType = *code;
}
