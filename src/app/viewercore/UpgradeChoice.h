#pragma once

#include <QString>

// The upgrade dialog's buttons for the release text it shows: they answer what the text asks.
struct UpgradeChoice {
  QString accept;     // empty: the text offers nothing to do, only a button to close it
  QString reject;     // "Cancel" after a question, else "Close"
  bool offersUpgrade; // the accept button goes on to the download (and the program's end)
};

// A text that asks (a "?" outside its addresses) gets "Yes" and "Cancel", as always; one that only names a
// download page gets "Open the download page" and "Close"; one with neither gets "Close" alone.
UpgradeChoice upgradeChoice(const QString &shownText);

// What the operator is told when the download page cannot be opened (no browser, say): the address
// to copy, and that the program goes on.
QString downloadNotOpenedText(const QString &address);
