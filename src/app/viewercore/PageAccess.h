#pragma once

#include <QString>

#include <chrono>

struct ConnectionSettings;

// The connection the configuration page's fields name (the hidden T&A port is not the operator's).
struct ConnectionFieldValues {
  bool https = true;
  QString ip;
  QString port;
  QString loginId;
  QString password;
};

// Whether the fields name another connection than the stored one: an untested connection that the
// operator means to try. An empty password field stands for the stored password, since the page
// empties the field after the start-up test.
bool fieldsDifferFromStored(const ConnectionFieldValues &fields, const ConnectionSettings &stored);

// Whether the configuration page may be left for the other pages (its access button, the page
// shortcuts): a stored connection has worked in this run and the fields do not name another one.
// So an operator who only looks is never kept there, and one who changed the connection tests it
// first (or puts the stored values back).
bool mayLeaveConfiguration(bool storedConnectionWorked, bool fieldsDiffer);

// What a punch that arrives while another page is shown does to the window.
enum class PunchAttention {
  None,           // the viewer is shown: the punch is seen as it is
  SwitchToViewer, // nobody used the window for a while: it shows the viewer
  MarkViewer,     // the operator is at work on another page: the way to the viewer is marked
};

// idleFor: since the operator's last key or click in the window; idleAfter: from when on that
// counts as not being used.
PunchAttention punchAttention(bool viewerShown, bool mayLeavePage, std::chrono::milliseconds idleFor,
                              std::chrono::milliseconds idleAfter);
