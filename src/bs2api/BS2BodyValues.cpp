#include "bs2api/BS2BodyValues.h"

#include "bs2records/ValueRules.h"

using namespace Qt::StringLiterals;

namespace bs2api {

QString decimalId(const QString &text, QStringView what) {
  try {
    return QString::number(bs2::toInteger64(text));
  } catch (const Exception &) {
    throw Exception(what + u" must be a decimal integer: '"_s + text + u"'"_s);
  }
}

void checkJsonList(const QString &text, QStringView what) {
  bool fine = false;
  try {
    const json::Value list = json::Value::parse(u"["_s + text + u"]"_s);
    fine = list.isArray();
    for (const json::Value &item : list.elements())
      fine = fine && (item.isNumber() || item.isString());
  } catch (const json::ParseError &) {
    fine = false;
  }
  if (!fine)
    throw Exception(what + u" must be JSON numbers or strings separated by commas: '"_s + text + u"'"_s);
}

QString normalisedUtc(const QString &iso) { return bs2::isoUtcText(bs2::toIsoDateTime(iso)); }

QDateTime utcAt(int year, int month, int day, int hour, int minute) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

QString messageOf(const std::exception &e) {
  if (const auto *own = dynamic_cast<const Exception *>(&e))
    return own->message();
  return QString::fromUtf8(e.what());
}

json::Value requiredArray(const json::Value &reply, std::string_view dotted) {
  const json::Value value = bs2::requiredMember(reply, dotted);
  if (!value.isArray())
    throw Exception(u"\""_s + QString::fromUtf8(dotted.data(), qsizetype(dotted.size())) +
                    u"\" is not an array"_s);
  return value;
}

} // namespace bs2api
