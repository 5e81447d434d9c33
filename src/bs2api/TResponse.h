#pragma once

#include <QString>

// Result of one API operation: filled by TDM_BS2API::CheckResponse from the reply's "Response" object.
// Callers start from an empty record and may reuse it across calls.
struct TResponse {
  bool ok = false;
  bool ta_ok = false; // flag of the time-and-attendance API; cleared by every check, set by none
  QString code;
  QString message;
  QString endpoint; // what was sent, for the operations that offer it
  int status = 0;   // the HTTP status of the reply the check read; 0 before any
  // A 401 to a call made with a session, whatever its body (the server's code "10", or none from a
  // proxy or gateway): the session is over, log in again.
  bool sessionEnded = false;
};
