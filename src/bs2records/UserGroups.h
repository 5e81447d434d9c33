#pragma once

#include "bs2records/IdName.h"
#include "json/JsonValue.h"

#include <QString>

#include <vector>

// User groups as id/name pairs (the group search); message and status_code are for the caller.
struct TUserGroups {
  std::vector<TIdName> userGroup;
  QString message;
  QString status_code;

  // Id of the first group named exactly t_name, or empty.
  QString FindId(const QString &t_name) const;
};

// One user group with its place in the group tree.
struct T2UserGroup {
  QString Id;
  QString Name;
  QString ParentId; // a top group carries its own id
  QString ParentName;
  int Depth = 0;

  // Members that are absent leave their fields alone; the parent is only read with "depth".
  void Load(const json::Value &JV);
};

// User groups with parent and depth (the plain group list).
struct T2UserGroups {
  std::vector<T2UserGroup> userGroup;
  QString message;
  QString status_code;

  QString FindId(const QString &t_name) const;
};
