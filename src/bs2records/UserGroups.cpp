#include "bs2records/UserGroups.h"

#include "bs2records/ValueRules.h"

namespace {

template <typename Group> QString findId(const std::vector<Group> &groups, const QString &name) {
  for (const Group &group : groups) {
    if (group.Name == name)
      return group.Id;
  }
  return {};
}

} // namespace

QString TUserGroups::FindId(const QString &t_name) const { return findId(userGroup, t_name); }

QString T2UserGroups::FindId(const QString &t_name) const { return findId(userGroup, t_name); }

void T2UserGroup::Load(const json::Value &JV) {
  if (std::optional<json::Value> v = JV.member("id"))
    Id = v->text();
  if (std::optional<json::Value> v = JV.member("name"))
    Name = v->text();
  std::optional<json::Value> depth = JV.member("depth");
  if (!depth)
    return;
  Depth = bs2::toInteger(*depth);
  if (std::optional<json::Value> parentId = JV.path("parent_id.id")) {
    ParentId = parentId->text();
    ParentName = bs2::requiredMember(JV, "parent_id.name").text();
  } else {
    ParentId = Id;
  }
}
