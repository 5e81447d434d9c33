#include "bs2records/WiegandFormat.h"

#include "bs2records/ValueRules.h"

void TWiegandFormat::Load(const json::Value &JV) {
  if (std::optional<json::Value> v = JV.member("id"))
    Id = v->text();
  if (std::optional<json::Value> v = JV.member("name"))
    Name = v->text();
  if (std::optional<json::Value> v = JV.member("description"))
    Description = v->text();
  if (std::optional<json::Value> v = JV.member("length"))
    Length = bs2::toInteger(*v);
}
