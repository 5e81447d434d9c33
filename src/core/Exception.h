#pragma once

#include <QString>

#include <exception>
#include <string>

// The one error type of the system: it carries only a message, which callers pass on unchanged.
class Exception : public std::exception {
public:
  explicit Exception(QString message);

  const QString &message() const noexcept { return m_message; }
  const char *what() const noexcept override { return m_utf8.c_str(); }

private:
  QString m_message;
  std::string m_utf8;
};
