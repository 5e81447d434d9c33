#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class TUser;
struct Punch;

// What the viewer page shows; the widget only renders it.
struct ViewerDisplay {
  QString nameLine;
  QString nameToolTip; // the whole name when the line shows it cut; empty otherwise
  QString groupAndTimeLine;
  QString deviceLine;
  std::optional<QString> photo; // base64 image data; nullopt clears the image
  bool startsReset = false;     // a person's punch: the display resets after the period
  bool isPerson = false;        // a person's punch: without a photo the page shows a silhouette
};

// A person's punch with the fetched user; time is the moment of display as shown.
ViewerDisplay personDisplay(const Punch &punch, const TUser &user, const QString &time);
// A person's punch whose user could not be fetched (unknown user, refused or failed call): the
// event's own name and id, no group, no photo, so the previous person never stays on screen.
ViewerDisplay failedUserDisplay(const Punch &punch, const QString &time);
// An accepted event without a person: the event type's name and description.
ViewerDisplay eventDisplay(const Punch &punch, const QString &time);
// After the period, and before the first punch: the idle page ("---", nothing else).
ViewerDisplay resetDisplay();

// The moment of display as the page writes it: "yyyy-MM-dd HH:mm:ss".
QString displayTimeText(const QDateTime &now);
