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
};
