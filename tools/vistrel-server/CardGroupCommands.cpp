// cards list and add; groups list, search and add.
#include "vistrel-server/CommandSupport.h"
#include "vistrel-server/Commands.h"

#include "bs2api/BS2BodyValues.h"
#include "bs2api/BS2_API_Socket_D12.h"

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// The card types by the names "cards add --type" takes, in the order of their numbers.
const QStringList kCardTypes{u"csn"_s,    u"wiegand"_s,    u"secure"_s,
                             u"access"_s, u"csn-mobile"_s, u"wiegand-mobile"_s,
                             u"qr"_s,     u"biostar-qr"_s, u"custom-smart-card"_s};

TCard_Id cardType(const QString &given) {
  qsizetype index = kCardTypes.indexOf(given.toLower());
  bool number = false;
  if (index < 0) {
    index = given.toInt(&number);
    if (!number || index < 0 || index >= kCardTypes.size())
      throw UsageError(u"--type takes "_s + kCardTypes.join(u", "_s) + u" or 0 to 8, not \""_s + given +
                       u'"');
  }
  return TCard_Id(index);
}

} // namespace

int runCardsList(Invocation &invocation) {
  invocation.expectArguments(0, QString());
  const qint64 limit = invocation.number(kLimit, kDefaultLimit, 1, kMaxLimit);
  const int pageSize = int(invocation.number(kPageSize, 500, 1, 10000));
  TDM_BS2API &api = invocation.api();
  Output out(invocation.format(),
             {"id", "card", "display", "type", "status", "blocked", "assigned", "user_id", "user"});
  Progress progress(u"cards"_s);
  qint64 printed = 0;
  bool more = false;
  for (qint64 offset = 0;;) {
    TResponse response;
    int total = 0;
    const json::Value reply = api.getCards(response, total, int(offset), pageSize);
    if (!response.ok) {
      out.finish();
      refused(u"the card list"_s, response.message, response.code);
    }
    qint64 rows = 0;
    bs2api::forEachRow(reply, "CardCollection", [&](const json::Value &row) {
      ++rows;
      if (printed == limit) {
        more = true;
        return;
      }
      out.row({text(row, "id"), text(row, "card_id"), text(row, "display_card_id"),
               text(row, "card_type.name"), text(row, "status"), text(row, "is_blocked"),
               text(row, "is_assigned"), text(row, "user_id.user_id"), text(row, "user_id.name")});
      ++printed;
    });
    progress.show(printed, total);
    offset += rows;
    if (more || rows == 0 || offset >= total)
      break;
  }
  out.finish();
  if (more)
    std::fprintf(
        stderr, "%s\n",
        (u"vistrel-server: stopped after "_s + QString::number(limit) + u" cards; --limit N prints more"_s)
            .toUtf8()
            .constData());
  return kExitDone;
}

int runCardsAdd(Invocation &invocation) {
  invocation.expectArguments(1, u"the card's NUMBER"_s);
  const QString number = invocation.positional().first();
  if (number.trimmed().isEmpty())
    throw UsageError(u"the card's NUMBER must not be empty"_s);
  const TCard_Id type = cardType(invocation.value(u"--type"_s).value_or(u"csn"_s));
  const auto kind = std::uint8_t(invocation.number(u"--kind"_s, 1, 0, 255));
  const QString format = decimal(invocation.value(u"--format"_s).value_or(u"0"_s), u"--format");
  TResponse response;
  QString id;
  invocation.api().postCard(response, id, type, kind, number, format);
  if (!response.ok || id.isEmpty())
    refused(u"the new card "_s + number,
            response.message.isEmpty() ? u"it created no card"_s : response.message, response.code);
  Output out(invocation.format(), {"id", "card"});
  out.row({id, number});
  out.finish();
  return kExitDone;
}

int runGroupsList(Invocation &invocation) {
  invocation.expectArguments(0, QString());
  TResponse response;
  T2UserGroups groups;
  invocation.api().BS2_getUserGroups(response, groups);
  if (!response.ok)
    refused(u"the group list"_s, response.message, response.code);
  Output out(invocation.format(), {"id", "name", "parent_id", "parent", "depth"});
  for (const T2UserGroup &group : groups.userGroup)
    out.row({group.Id, group.Name, group.ParentId, group.ParentName, QString::number(group.Depth)});
  out.finish();
  return kExitDone;
}

int runGroupsSearch(Invocation &invocation) {
  if (invocation.positional().size() > 1)
    throw UsageError(u"takes one TEXT (quote a text with blanks)"_s);
  const QString wanted = invocation.positional().value(0);
  TResponse response;
  TUserGroups groups;
  invocation.api().getUserGroups(response, groups);
  if (!response.ok)
    refused(u"the group search"_s, response.message, response.code);
  Output out(invocation.format(), {"id", "name"});
  for (const TIdName &group : groups.userGroup)
    if (group.Name.contains(wanted, Qt::CaseInsensitive))
      out.row({group.Id, group.Name});
  out.finish();
  return kExitDone;
}

int runGroupsAdd(Invocation &invocation) {
  invocation.expectArguments(1, u"the new group's NAME"_s);
  const QString name = invocation.positional().first();
  if (name.trimmed().isEmpty())
    throw UsageError(u"the group's NAME must not be empty"_s);
  const QString parent = decimal(invocation.value(u"--parent"_s).value_or(u"1"_s), u"--parent");
  TResponse response;
  const json::Value reply = invocation.api().addUserGroups(response, name, parent);
  if (!response.ok)
    refused(u"the new group "_s + name, response.message, response.code);
  Output out(invocation.format(), {"id", "name"});
  out.row({text(reply, "UserGroup.id"), name});
  out.finish();
  return kExitDone;
}

} // namespace cli
