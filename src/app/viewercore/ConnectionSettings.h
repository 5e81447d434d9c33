#pragma once

#include <QString>

#include <optional>

class ProgramSettings;
class TAPIRegistry;

// The server connection as stored, read once: the configuration frame fills its fields from it and
// the viewer logs in and opens the event channel with it.
struct ConnectionSettings {
  QString protocol; // as stored: "http", "https", or whatever else an administrator wrote
  QString address;
  QString port;
  QString url;
  QString taPort;
  QString loginId;
  QString password; // decoded
  QString caFile;   // extra trusted certificates; empty: the system's roots only

  // Every value at once; an absent value reads as empty. A store that cannot be read raises.
  static ConnectionSettings read(TAPIRegistry &store);
  static ConnectionSettings read(const ProgramSettings &settings);

  // The configuration page checks HTTP only for exactly "http"; anything else is HTTPS.
  bool pageUsesHttp() const { return protocol == u"http"; }
  // The event channel is secure only for exactly "https" (an absent protocol opens it plain).
  bool channelIsHttps() const { return protocol == u"https"; }
};

// What the configuration page shows for the stored settings.
struct ConnectionFields {
  bool http = false;
  QString address; // empty: the page shows the computer's own address instead
  QString port;
  QString taPort;
  // The port read from the stored URL when no address is stored: the page stores it at once.
  std::optional<QString> derivedPort;
};

ConnectionFields connectionFields(const ConnectionSettings &stored);
