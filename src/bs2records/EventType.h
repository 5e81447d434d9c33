#pragma once

#include "json/JsonValue.h"

#include <QString>

#include <vector>

// One entry of the server's event-type catalogue.
struct TEventType {
  int Code = 0;
  QString Name;
  QString Description;
  bool Alterable = false; // from "alterable" or the server's own spelling "alertable"
  bool EnableAlert = false;
  QString MessageKey; // for the caller; no load fills it

  // Walks the members in order, a repeated member overwriting the earlier one.
  void Load(const json::Value &JV);
};

// The result of the event-type query; message and status_code are for the caller.
struct TEventTypes {
  std::vector<TEventType> eventTypes;
  QString message;
  QString status_code;
};
