#include "app/sections/SettingsFields.h"

#include "app/common/AppIcons.h"
#include "app/config/AppConfig.h"
#include "app/sections/TEditNumeric.h"
#include "core/Exception.h"
#include "settings/APIRegistry.h"
#include "settings/Crypt.h"
#include "settings/TryRead.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimeEdit>
#include <QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMinutesPerDay = 24 * 60;

// A push button whose text wraps at word boundaries, for long paths.
class TWordWrapButton : public QPushButton {
public:
  using QPushButton::QPushButton;

protected:
  void paintEvent(QPaintEvent *) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString text = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect area =
        style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 0, -2, 0);
    painter.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(), text,
                         QPalette::ButtonText);
  }
};

QString folder() { return AppIdentity().AppSettingsFolder; }

QString key(const QObject *control) { return control->property(kTagString).toString(); }

void tag(QObject *control, const QString &key, int mark) {
  control->setProperty(kTagString, key);
  control->setProperty(kTag, mark);
}

// Runs a change handler from a signal: a failure is shown the way the platform shows an error that
// leaves an event handler, and the control keeps what it shows.
template <class Handler> void guarded(QWidget *control, const TFieldSeams &seams, Handler &&handler) {
  try {
    handler();
  } catch (const Exception &e) {
    if (seams->showMessage)
      seams->showMessage(control->window(), e.message());
  }
}

// The caption above a field: 17 high (more with a larger font); returns the height taken.
int caption(QWidget *parent, const QString &key, const QString &text, int x, int y, int w, int grow,
            int font_size) {
  auto *l = new QLabel(text, parent);
  l->setObjectName(u"L_"_s + key);
  if (font_size != 0) {
    QFont font = l->font();
    font.setPixelSize(font_size);
    l->setFont(font);
  }
  l->setGeometry(x, y, w, 17 + grow);
  return l->height();
}

// The text kept for a field: a password field keeps the encoded form.
QString storedForm(const QLineEdit *edit) {
  return edit->property(kTag).toInt() == 1
             ? TCrypt::EncodePWDEx(edit->text(), TCrypt::ProgramSecurityString(), 0, 5)
             : edit->text();
}

// Fills a text or numeric edit from the store (the default when that is empty) and tracks changes.
void loadText(TAPIRegistry &Reg, QLineEdit *edit, const QString &key, const QString &def, bool password,
              const TFieldSeams &seams) {
  const QString stored = Reg.ReadString(key);
  edit->setText(password && !stored.isEmpty() ? TCrypt::DecodePWDEx(stored, TCrypt::ProgramSecurityString())
                                              : stored);
  if (edit->text().isEmpty() && !def.isEmpty()) {
    edit->setText(def);
    Reg.WriteString(key, storedForm(edit));
  }
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, seams] {
    guarded(edit, seams, [edit] { TSettingsFields::CampTextChangeTracking(edit); });
  });
}

int minutesOf(QTime time) { return time.hour() * 60 + time.minute(); }

} // namespace

QLineEdit *TSettingsFields::CrearCampText(TAPIRegistry &Reg, QWidget *parent, const QString &key, int x,
                                          int y, int w, const QString &caption_, const QString &def,
                                          bool password, int font_size, const TFieldSeams &seams) {
  const int grow = font_size != 0 ? static_cast<int>(std::lround((font_size - 12) * 1.5)) : 0;
  if (!caption_.isEmpty())
    y += caption(parent, key, caption_, x, y, w, grow, font_size) + 1;
  auto *edit = new QLineEdit(parent);
  edit->setObjectName(u"E_"_s + key);
  if (font_size != 0) {
    QFont font = edit->font();
    font.setPixelSize(font_size);
    edit->setFont(font);
  }
  edit->setGeometry(x, y, w, 22 + grow);
  tag(edit, key, password ? 1 : 0);
  if (password) {
    edit->setEchoMode(QLineEdit::Password);
    auto *show = new QToolButton(edit);
    show->setObjectName(u"Btn_"_s + key);
    show->setAutoRaise(true);
    show->setCheckable(true); // pressed in while the text shows; the page masks it again when left
    show->setCursor(Qt::ArrowCursor);
    show->setIcon(QIcon(appIcon(TAppIcon::Eye, 16)));
    show->setGeometry(w - 22, 0, 22, edit->height());
    edit->setTextMargins(0, 0, 22, 0);
    QObject::connect(show, &QToolButton::clicked, show,
                     [show] { TFAppConfig::Btn_password_showClick(show); });
  }
  loadText(Reg, edit, key, def, password, seams);
  return edit;
}

TEditNumeric *TSettingsFields::CrearCampNumeric(TAPIRegistry &Reg, QWidget *parent, const QString &key, int x,
                                                int y, int w, const QString &caption_, const QString &def,
                                                bool password, int max_length, const TFieldSeams &seams) {
  if (!caption_.isEmpty()) {
    caption(parent, key, caption_, x, y, w, 0, 0);
    y += 18;
  }
  auto *edit = new TEditNumeric(parent);
  edit->setObjectName(u"E_"_s + key);
  edit->setGeometry(x, y, w, 22);
  if (max_length > 0)
    edit->setMaxLength(max_length);
  tag(edit, key, password ? 1 : 0);
  if (password)
    edit->setEchoMode(QLineEdit::Password);
  loadText(Reg, edit, key, def, password, seams);
  return edit;
}

QCheckBox *TSettingsFields::CrearCampBool(TAPIRegistry &Reg, QWidget *parent, const QString &key, int x,
                                          int y, int w, const QString &caption_, bool def,
                                          const TFieldSeams &seams) {
  auto *box = new QCheckBox(caption_, parent);
  box->setObjectName(u"CHK_"_s + key);
  box->setGeometry(x, y, w, 22);
  tag(box, key, 0);
  const std::optional<bool> stored = TryReadBool(Reg, key);
  if (!stored)
    Reg.WriteBool(key, def); // absent or of another kind
  box->setChecked(stored.value_or(def));
  QObject::connect(box, &QCheckBox::toggled, box,
                   [box, seams] { guarded(box, seams, [box] { CampBoolChange(box); }); });
  return box;
}

QTimeEdit *TSettingsFields::CrearCampHora(TAPIRegistry &Reg, QWidget *parent, const QString &key, int x,
                                          int y, int w, const QString &caption_, QTime def, QTime minimum,
                                          const TFieldSeams &seams) {
  caption(parent, key, caption_, x, y, w, 0, 0);
  auto *edit = new QTimeEdit(parent);
  edit->setObjectName(u"E_"_s + key);
  edit->setGeometry(x, y + 18, w, 22);
  edit->setDisplayFormat(QLocale().timeFormat(QLocale::ShortFormat));
  tag(edit, key, minutesOf(minimum));
  const std::optional<int> stored = TryReadInteger(Reg, key); // absent or of another kind: the default
  if (stored && *stored >= 0 && *stored < kMinutesPerDay) {
    edit->setTime(QTime(*stored / 60, *stored % 60));
  } else {
    // The default is stored at once, so it must obey the minimum as a typed time does.
    edit->setTime(minutesOf(def) < minutesOf(minimum) ? minimum : def);
    Reg.WriteInteger(key, minutesOf(edit->time()));
  }
  QObject::connect(edit, &QTimeEdit::timeChanged, edit,
                   [edit, seams] { guarded(edit, seams, [edit] { CampHoraChange(edit); }); });
  return edit;
}

QPushButton *TSettingsFields::CrearCampDialeg(TAPIRegistry &Reg, QWidget *parent, const QString &key, int x,
                                              int y, int w, const QString &def,
                                              TOpenDialog_File_or_Directory kind, const TFieldSeams &seams) {
  auto *button = new TWordWrapButton(parent);
  button->setObjectName(u"Btn_"_s + key);
  button->setGeometry(x, y, w, 38);
  tag(button, key, 0);
  const QString stored = Reg.ReadString(key);
  if (!stored.isEmpty()) {
    button->setText(stored);
  } else {
    button->setText(def);
    // One level only: a folder whose parent is missing is not made.
    const QString wanted = DialogDefaultFolder(kind, def);
    if (!wanted.isEmpty() && !QDir(wanted).exists())
      QDir().mkdir(wanted);
    Reg.WriteString(key, def);
  }
  const bool folderKind = kind == TOpenDialog_File_or_Directory::OD_Directory;
  QObject::connect(button, &QPushButton::clicked, button, [button, seams, folderKind] {
    guarded(button, seams, [&] {
      if (folderKind)
        CampDirectoriClick(button, *seams);
      else
        CampFitxerClick(button, *seams);
    });
  });
  return button;
}

QComboBox *TSettingsFields::CrearCampCombo(TAPIRegistry &Reg, QWidget *parent, const QString &key, int x,
                                           int y, int w, const QString &caption_, const QString &entries,
                                           const QString &def, const TFieldSeams &seams) {
  if (!caption_.isEmpty()) {
    caption(parent, key, caption_, x, y, w, 0, 0);
    y += 18;
  }
  auto *box = new QComboBox(parent);
  box->setObjectName(u"CB_"_s + key);
  box->setGeometry(x, y, w, 22);
  tag(box, key, 0);
  const QString stored = Reg.ReadString(key);
  int selected = -1;
  if (!entries.isEmpty()) {
    const QStringList parts = entries.split(u';');
    for (const QString &entry : parts) {
      if (selected < 0 && !stored.isEmpty() && entry == stored)
        selected = static_cast<int>(box->count());
      box->addItem(entry);
    }
  }
  box->setCurrentIndex(selected);
  QObject::connect(box, &QComboBox::currentIndexChanged, box,
                   [box, seams] { guarded(box, seams, [box] { CampComboChange(box); }); });
  const int byDefault = def.isEmpty() ? -1 : box->findText(def, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (selected < 0 && byDefault >= 0)
    box->setCurrentIndex(byDefault);
  return box;
}

void TSettingsFields::CampTextChangeTracking(QObject *Sender) {
  const auto *edit = qobject_cast<const QLineEdit *>(Sender);
  if (!edit)
    return;
  const QString value = storedForm(edit);
  TAPIRegistry Reg(folder(), true);
  Reg.WriteString(key(edit), value);
}

void TSettingsFields::CampBoolChange(QObject *Sender) {
  const auto *box = qobject_cast<const QCheckBox *>(Sender);
  if (!box)
    return;
  TAPIRegistry Reg(folder(), true);
  Reg.WriteBool(key(box), box->isChecked());
}

void TSettingsFields::CampHoraChange(QObject *Sender) {
  auto *edit = qobject_cast<QTimeEdit *>(Sender);
  if (!edit)
    return;
  const int minimum = edit->property(kTag).toInt();
  if (minutesOf(edit->time()) < minimum) {
    const QSignalBlocker quiet(edit); // one write, below
    edit->setTime(QTime(minimum / 60, minimum % 60));
  }
  TAPIRegistry Reg(folder(), true);
  Reg.WriteInteger(key(edit), minutesOf(edit->time()));
}

void TSettingsFields::CampFitxerClick(QObject *Sender, const TAppSeams &seams) {
  auto *button = qobject_cast<QPushButton *>(Sender);
  if (!button || !seams.openFile)
    return;
  const QString shown = button->text();
  const QString chosen =
      seams.openFile(button->window(), u"All Files|*.*"_s, PathFolderPart(shown), PathFileName(shown));
  if (chosen.isEmpty())
    return;
  button->setText(QDir::toNativeSeparators(chosen));
  TAPIRegistry Reg(folder(), true);
  Reg.WriteString(key(button), button->text());
}

void TSettingsFields::CampDirectoriClick(QObject *Sender, const TAppSeams &seams) {
  auto *button = qobject_cast<QPushButton *>(Sender);
  if (!button || !seams.selectDirectory)
    return;
  const QString chosen = seams.selectDirectory(button->window(), u"Select Directory"_s, button->text());
  if (chosen.isEmpty())
    return;
  button->setText(QDir::toNativeSeparators(chosen));
  TAPIRegistry Reg(folder(), true);
  Reg.WriteString(key(button), button->text());
}

void TSettingsFields::CampComboChange(QObject *Sender) {
  const auto *box = qobject_cast<const QComboBox *>(Sender);
  if (!box)
    return;
  if (box->currentIndex() < 0)
    throw Exception(u"CampComboChange: no entry selected ("_s + key(box) + u")"_s);
  TAPIRegistry Reg(folder(), true);
  Reg.WriteString(key(box), box->currentText());
}
