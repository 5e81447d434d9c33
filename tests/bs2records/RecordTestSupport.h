#pragma once

// Small helpers shared by the record tests: JSON from text, readable QString output, the message
// of the error an action raises, and a fixed local time zone.
#include "core/Exception.h"
#include "support/Raised.h"
#include "json/JsonValue.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>

inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

inline json::Value jsonOf(std::string_view text) {
  return json::Value::parse(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

// Runs each test with TZ set to a POSIX zone text and the C locale, restoring both afterwards.
class LocalZoneTest : public ::testing::Test {
protected:
  void useZone(const char *posixZone) {
    qputenv("TZ", posixZone);
    tzset();
  }
  void SetUp() override {
    m_hadZone = qEnvironmentVariableIsSet("TZ");
    m_zone = qgetenv("TZ");
    QLocale::setDefault(QLocale::c());
  }
  void TearDown() override {
    if (m_hadZone)
      qputenv("TZ", m_zone);
    else
      qunsetenv("TZ");
    tzset();
    QLocale::setDefault(QLocale::system());
  }

private:
  bool m_hadZone = false;
  QByteArray m_zone;
};
