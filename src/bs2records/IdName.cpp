#include "bs2records/IdName.h"

void TIdName::Load(const json::Value &JV) {
  if (std::optional<json::Value> id = JV.member("id"))
    Id = id->text();
  if (std::optional<json::Value> name = JV.member("name"))
    Name = name->text();
}
