#include "bs2records/Marcatge.h"

#include "bs2records/ValueRules.h"

#include <QDateTime>
#include <QLocale>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// The device's UTC offset in minutes as the row states it; nullopt when the row lacks the data,
// a part is not an integer, or the device is flagged "[OLD]" (its offset is fixed by the server).
std::optional<std::int64_t> deviceOffsetMinutes(const json::Value &JV) {
  std::optional<json::Value> hour = JV.path("timezone.hour");
  std::optional<json::Value> half = JV.path("timezone.half");
  std::optional<json::Value> negative = JV.path("timezone.negative");
  std::optional<json::Value> dst = JV.member("is_dst");
  std::optional<json::Value> deviceName = JV.path("device_id.name");
  if (!hour || !half || !negative || !dst || !deviceName)
    return std::nullopt;
  std::optional<int> hours = bs2::tryInteger(*hour);
  std::optional<int> halves = bs2::tryInteger(*half);
  std::optional<int> dstHours = bs2::tryInteger(*dst);
  if (!hours || !halves || !dstHours)
    return std::nullopt;
  if (deviceName->text().contains(u"[OLD]"))
    return std::nullopt;
  std::int64_t offset = 60 * std::int64_t(*hours) + 30 * std::int64_t(*halves);
  if (negative->text() == u"1"_s)
    offset = -offset;
  // Daylight saving moves the clock forward whatever the sign.
  return offset + 60 * std::int64_t(*dstHours);
}

QString offsetText(std::int64_t minutes) {
  std::int64_t magnitude = minutes < 0 ? -minutes : minutes;
  QString text =
      QString::asprintf("%s%2lld:%2lld", minutes < 0 ? "-" : "+", static_cast<long long>(magnitude / 60),
                        static_cast<long long>(magnitude % 60));
  return text.replace(u' ', u'0');
}

// The moment in the computer's own time zone; a zero offset keeps the "Z".
QString localText(const QDateTime &moment) {
  QDateTime local = moment.toLocalTime();
  int offsetSecs = local.offsetFromUtc();
  if (offsetSecs == 0)
    return bs2::isoText(local, u"Z");
  int minutes = std::abs(offsetSecs) / 60;
  return bs2::isoText(
      local, QString::asprintf("%s%02d:%02d", offsetSecs < 0 ? "-" : "+", minutes / 60, minutes % 60));
}

// Sign and digits, any length; else the integer error.
void checkIntegerText(QStringView text) {
  qsizetype i = (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) ? 1 : 0;
  if (i == text.size())
    throw bs2::integerError(text);
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9')
      throw bs2::integerError(text);
  }
}

// Compares two integer texts by value, however many digits they have.
int compareIntegerText(QStringView a, QStringView b) {
  checkIntegerText(a);
  checkIntegerText(b);
  auto split = [](QStringView t) {
    bool negative = t[0] == u'-';
    if (t[0] == u'+' || t[0] == u'-')
      t = t.mid(1);
    while (t.size() > 1 && t[0] == u'0')
      t = t.mid(1);
    return std::pair{negative && t != u"0", t};
  };
  auto [negA, magA] = split(a);
  auto [negB, magB] = split(b);
  if (negA != negB)
    return negA ? -1 : 1;
  int byMagnitude = magA.size() != magB.size() ? (magA.size() < magB.size() ? -1 : 1) : magA.compare(magB);
  byMagnitude = byMagnitude < 0 ? -1 : (byMagnitude > 0 ? 1 : 0);
  return negA ? -byMagnitude : byMagnitude;
}

} // namespace

void TMarcatge::Load(const json::Value &JV) {
  Id = bs2::toInteger(bs2::requiredMember(JV, "id"));
  ServerDatetime = bs2::requiredMember(JV, "server_datetime").text();
  Datetime = bs2::requiredMember(JV, "datetime").text();
  DatetimeZone = GetDatetimeZone(JV);
  std::optional<json::Value> tnaKey = JV.member("tna_key");
  TnaKey = tnaKey ? bs2::tryInteger(*tnaKey).value_or(0) : 0;
  Hint = bs2::requiredMember(JV, "hint").text();

  // A reference that is not an object carries nothing to read.
  auto reference = [&JV](std::string_view name, std::string_view idName, TIdName &into) {
    std::optional<json::Value> object = JV.member(name);
    if (!object || !object->isObject())
      return;
    into.Id = bs2::requiredMember(*object, idName).text();
    std::optional<json::Value> label = object->member("name");
    into.Name = label ? label->text() : QString();
  };
  reference("user_id", "user_id", User);
  reference("user_group_id", "id", UserGroup);
  reference("device_id", "id", Device);
}

QString TMarcatge::GetDatetimeZone(const json::Value &JV) {
  QDateTime moment = bs2::toIsoDateTime(bs2::requiredMember(JV, "datetime").text());
  if (std::optional<std::int64_t> offset = deviceOffsetMinutes(JV)) {
    QDateTime atDevice = moment.addSecs(*offset * 60);
    // An offset that leaves the four-digit years is no device's: the local time serves instead.
    if (atDevice.isValid() && atDevice.date().year() >= 1 && atDevice.date().year() <= 9999)
      return bs2::isoText(atDevice, offsetText(*offset));
  }
  return localText(moment);
}

bool TMarcatge::HintBigger(const QString &t_hint) const {
  if (Hint.size() != t_hint.size())
    return Hint.size() > t_hint.size();
  int head = compareIntegerText(QStringView(Hint).left(16), QStringView(t_hint).left(16));
  if (head != 0)
    return head > 0;
  if (Hint.size() <= 16)
    return false;
  return compareIntegerText(QStringView(Hint).mid(16), QStringView(t_hint).mid(16)) > 0;
}

QString TMarcatge::DatetimeBigger(const QString &t_datetime) const {
  if (t_datetime.isEmpty())
    return Datetime;
  std::optional<QDateTime> mine = bs2::readIsoDateTime(Datetime);
  std::optional<QDateTime> theirs = bs2::readIsoDateTime(t_datetime);
  if (!mine || !theirs)
    return Datetime;
  return *mine > *theirs ? Datetime : t_datetime;
}

QString TMarcatge::DatetimeZoneFormat(const QString &_format) const {
  return QLocale().toString(bs2::toIsoDateTime(DatetimeZone).toLocalTime(), _format);
}
