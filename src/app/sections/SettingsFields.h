#pragma once

#include "app/common/AppSeams.h"
#include "app/sections/TOpenDialog_File_or_Directory.h"

#include <QString>
#include <QTime>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QObject;
class QPushButton;
class QTimeEdit;
class QWidget;
class TAPIRegistry;
class TEditNumeric;

// Every value control carries its settings key in the property "TagString". A text field carries 1
// in "Tag" when it holds a password (0 otherwise); a time field its minimum, in minutes of the day.
inline constexpr char kTagString[] = "TagString";
inline constexpr char kTag[] = "Tag";

// The desktop seams a control keeps for later: its dialogs and the message box that shows a change
// that could not be stored.
using TFieldSeams = std::shared_ptr<const TAppSeams>;

// The value controls of the settings sections, placed at x, y (w wide) in their parent. Each loads
// its value from the open store when built, stores a default it has to show at once, and then writes
// every change under its key. A change that cannot be stored is shown with the error's message.
class TSettingsFields {
public:
  TSettingsFields() = delete;

  // A caption (when not empty) above an edit; font_size 0 keeps the style's size. A password field
  // is masked, shows the decoded stored text and has a button that toggles the masking.
  static QLineEdit *CrearCampText(TAPIRegistry &Reg, QWidget *parent, const QString &key, int x, int y, int w,
                                  const QString &caption, const QString &def, bool password, int font_size,
                                  const TFieldSeams &seams);
  // As a text field, digits only and at most max_length of them (0 or less: no limit).
  static TEditNumeric *CrearCampNumeric(TAPIRegistry &Reg, QWidget *parent, const QString &key, int x, int y,
                                        int w, const QString &caption, const QString &def, bool password,
                                        int max_length, const TFieldSeams &seams);
  static QCheckBox *CrearCampBool(TAPIRegistry &Reg, QWidget *parent, const QString &key, int x, int y, int w,
                                  const QString &caption, bool def, const TFieldSeams &seams);
  // Shows and stores minutes since midnight; a time below minimum snaps back to it.
  static QTimeEdit *CrearCampHora(TAPIRegistry &Reg, QWidget *parent, const QString &key, int x, int y, int w,
                                  const QString &caption, QTime def, QTime minimum, const TFieldSeams &seams);
  // A button that shows the stored path and asks for a new one when clicked.
  static QPushButton *CrearCampDialeg(TAPIRegistry &Reg, QWidget *parent, const QString &key, int x, int y,
                                      int w, const QString &def, TOpenDialog_File_or_Directory kind,
                                      const TFieldSeams &seams);
  // A choice among the ";"-separated entries; stores the selected entry's text.
  static QComboBox *CrearCampCombo(TAPIRegistry &Reg, QWidget *parent, const QString &key, int x, int y,
                                   int w, const QString &caption, const QString &entries, const QString &def,
                                   const TFieldSeams &seams);

  // The change handlers: each opens the store, writes the sender's value under its key and closes.
  // A failure leaves as Exception.
  static void CampTextChangeTracking(QObject *Sender);
  static void CampBoolChange(QObject *Sender);
  static void CampHoraChange(QObject *Sender);
  static void CampFitxerClick(QObject *Sender, const TAppSeams &seams);
  static void CampDirectoriClick(QObject *Sender, const TAppSeams &seams);
  static void CampComboChange(QObject *Sender);
};
