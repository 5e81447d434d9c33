#pragma once

#include <QString>
#include <QStringView>

// A list of event types as an administrator provisions them ("event_type_punches" and
// "event_type_alarms", e.g. "'4865','4867'"): the one place such a stored text is read.
class AcceptedCodes {
public:
  explicit AcceptedCodes(QStringView stored) : m_text(stored.toString()) {}

  // An event of this code is accepted when the code between single quotes occurs in the text: a
  // plain substring search, as the text has always been read ("'486'" is not in "'4865'").
  bool accepts(QStringView code) const;
  // Some code between single quotes (separators and blanks are not codes: "'',''" accepts nothing).
  bool acceptsAny() const;
  // The codes as the event log's search takes them, in order and once each: "4865,4867". Only whole
  // numbers between single quotes count, so nothing else reaches a request body.
  QString searchList() const;

private:
  QString m_text;
};
