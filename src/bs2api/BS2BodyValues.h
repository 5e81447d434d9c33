#pragma once

// Values that the operations place into hand-built request bodies and the small walks over the
// replies' collections that several areas share.
#include "core/Exception.h"
#include "json/JsonValue.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <exception>
#include <string_view>

namespace bs2api {

// An id that goes into a body without quotes: it must read as a decimal integer (optional sign,
// digits), and its plain decimal form is what is placed, so the caller's text cannot change the
// body's structure. Throws "<what> must be a decimal integer: '<text>'" otherwise.
QString decimalId(const QString &text, QStringView what);

// Text that goes between the square brackets of a body: it must read as JSON numbers or strings
// separated by commas (or nothing). Throws "<what> must be JSON numbers or strings separated by
// commas: '<text>'" otherwise.
void checkJsonList(const QString &text, QStringView what);

// An ISO 8601 text moved to UTC and written with three-digit milliseconds and "Z"; throws the
// date conversion error when the text does not read.
QString normalisedUtc(const QString &iso);

// A moment at that UTC date and time.
QDateTime utcAt(int year, int month, int day, int hour, int minute);

// The message of any caught failure, for the composed messages of some operations.
QString messageOf(const std::exception &e);

// Every element of every "rows" array of every member named `collection` of the reply, in order.
template <typename Visit>
void forEachRow(const json::Value &reply, std::string_view collection, Visit visit) {
  for (const json::Member &member : reply.members()) {
    if (!member.nameIs(collection))
      continue;
    for (const json::Member &field : member.value().members()) {
      if (!field.nameIs("rows"))
        continue;
      for (const json::Value &row : field.value().elements())
        visit(row);
    }
  }
}

// "<dotted>" of the reply as an array; throws when it is missing or something else.
json::Value requiredArray(const json::Value &reply, std::string_view dotted);

} // namespace bs2api
