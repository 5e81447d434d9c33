// The single-field sections of the configuration page: what each control shows from the store and
// what each change writes.
#include "SettingsBuilderFixture.h"

#include "app/sections/TEditNumeric.h"
#include "settings/APIRegistry.h"
#include "settings/Crypt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Two encodings of one password differ, so the tests compare decoded text and not stored strings.
QString decode(const QString &stored) { return TCrypt::DecodePWDEx(stored, TCrypt::ProgramSecurityString()); }

} // namespace

// Each test gets a new frame in m_frame from the base's SetUp and adds to it the sections it
// needs.
class SettingsFieldsTest : public SettingsBuilderFixture {};

TEST_F(SettingsFieldsTest, SectionsAreHiddenItemsBelowTheConnectionGovernedWithTheOtherItems) {
  m_frame->API_Field(u"host"_s, u"Server ñame"_s, {}, false);
  // The height is given as a fraction and rounded: 40.4 becomes the 40 expected below.
  QWidget *panel = m_frame->API_Panel(u"Plain"_s, 40.4);
  auto *item = find<QFrame>(u"LBI_host"_s);
  ASSERT_NE(item, nullptr);
  // isHidden() reads the widget's own flag, so it works although the frame itself has not been
  // shown; isVisible() would be false in either case.
  EXPECT_TRUE(item->isHidden());
  EXPECT_EQ(item->height(), 55);
  EXPECT_EQ(panel->height(), 40);
  EXPECT_EQ(find<QLabel>(u"L_header_host"_s)->text(), u"SERVER ñAME"_s); // ASCII letters only

  auto *items = qobject_cast<QVBoxLayout *>(m_frame->LB_components->layout());
  // The connection item holds index 0, and sections follow from 1 in the order they were added.
  EXPECT_EQ(items->indexOf(m_frame->LBI_bs2_api), 0);
  EXPECT_EQ(items->indexOf(item), 1);
  EXPECT_EQ(items->indexOf(panel), 2);

  // The first argument governs the connection item and the second the added sections; the two
  // calls swap them to show that neither affects the other.
  m_frame->VisualitzarSettings(false, true);
  EXPECT_FALSE(item->isHidden());
  EXPECT_FALSE(panel->isHidden());
  EXPECT_TRUE(m_frame->LBI_bs2_api->isHidden());
  m_frame->VisualitzarSettings(true, false);
  EXPECT_TRUE(item->isHidden());
  EXPECT_FALSE(m_frame->LBI_bs2_api->isHidden());
}

// Builds one section of each kind and pins its height and the place of its controls. Positions are
// relative to the section's item, so they do not depend on the order of the sections.
TEST_F(SettingsFieldsTest, SectionHeightsAndFieldPlaces) {
  m_frame->API_Field(u"t"_s, u"T"_s, {}, false);
  m_frame->API_FieldNumeric(u"n"_s, u"N"_s, {}, 4);
  m_frame->API_FieldBool(u"b"_s, u"B"_s, u"On"_s, false);
  m_frame->API_OpenDialogField(u"d"_s, u"D"_s, {}, TOpenDialog_File_or_Directory::OD_File);
  m_frame->API_FieldCombobox(u"c"_s, u"C"_s, {}, u"x;y"_s);
  m_frame->TimerPeriodically_Afegir(u"p"_s, u"P"_s, 1, 0, true, u"p-enabled"_s, true, 8, 30);
  m_frame->TimerRepeatedly_Afegir(u"r"_s, u"R"_s, 0, 15);
  m_frame->API_OAuth2(u"o"_s, u"O"_s, u"https://auth"_s, u"client_credentials"_s);
  struct Case {
    QString item;
    int height;
    QString control;
    QRect geometry;
  };
  // A control must fit in its item: the OAuth2 secret starts at 126 and is 22 high, so it ends at
  // 148 of 159. The timer section appears three times, once for each of its controls.
  const Case cases[] = {
      {u"LBI_t"_s, 55, u"E_t"_s, {16, 22, 289, 22}},
      {u"LBI_n"_s, 55, u"E_n"_s, {16, 22, 289, 22}},
      {u"LBI_b"_s, 55, u"CHK_b"_s, {16, 22, 289, 22}},
      {u"LBI_d"_s, 72, u"Btn_d"_s, {16, 22, 444, 38}},
      {u"LBI_c"_s, 54, u"CB_c"_s, {16, 22, 150, 22}},
      {u"LBI_p"_s, 76, u"E_p-timer-periodically-start-time"_s, {16, 40, 105, 22}},
      {u"LBI_p"_s, 76, u"E_p-timer-periodically-repetitions"_s, {128, 40, 105, 22}},
      {u"LBI_p"_s, 76, u"CHK_p-enabled"_s, {250, 40, 105, 22}},
      {u"LBI_r"_s, 76, u"E_r-timer-repeatedly-frequency"_s, {16, 40, 105, 22}},
      {u"LBI_o"_s, 159, u"E_o-api-oauth2-grant-type"_s, {315, 40, 149, 22}},
      {u"LBI_o"_s, 159, u"E_o-api-oauth2-client-secret"_s, {16, 126, 448, 22}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.control.toStdString());
    auto *item = find<QFrame>(c.item);
    auto *control = find<QWidget>(c.control);
    ASSERT_TRUE(item && control);
    EXPECT_EQ(item->height(), c.height);
    // The geometry compared next has meaning only if the item is the direct parent.
    EXPECT_EQ(control->parentWidget(), item);
    EXPECT_EQ(control->geometry(), c.geometry);
  }
  // Building a timer section also stores its caption under a key made from the field name and a
  // suffix.
  EXPECT_EQ(getString(u"p-timer-periodically-descripcio"_s), u"P"_s);
  EXPECT_EQ(getString(u"r-timer-repeatedly-descripcio"_s), u"R"_s);
}

TEST_F(SettingsFieldsTest, TextFieldShowsTheStoredValueOrStoresItsDefaultAndWritesEveryChange) {
  // Stored before the section is built, because a field reads the store while it is being created.
  setString(u"given"_s, u"stored text"_s);
  m_frame->API_Field(u"given"_s, u"Given"_s, u"default"_s, false);
  m_frame->API_Field(u"absent"_s, u"Absent"_s, u"default"_s, false);
  m_frame->API_Field(u"bare"_s, u"Bare"_s, {}, false);
  EXPECT_EQ(find<QLineEdit>(u"E_given"_s)->text(), u"stored text"_s);
  EXPECT_EQ(find<QLineEdit>(u"E_absent"_s)->text(), u"default"_s);
  // The default is written when the field is built, without any edit by the user.
  EXPECT_EQ(getString(u"absent"_s), u"default"_s);
  // Without a default nothing is written, so the value stays absent and is not stored as an empty
  // text.
  EXPECT_FALSE(hasValue(u"bare"_s));

  auto *edit = find<QLineEdit>(u"E_given"_s);
  // Setting the text left the cursor at its end, so the typed character is appended.
  QTest::keyClicks(edit, u"!"_s);
  EXPECT_EQ(getString(u"given"_s), u"stored text!"_s);
  edit->clear();
  EXPECT_EQ(getString(u"given"_s), QString());
}

TEST_F(SettingsFieldsTest, PasswordFieldStoresAFreshEncodingOnEveryChangeAndShowsTheDecodedTextWhenRebuilt) {
  m_frame->API_Field(u"secret"_s, u"Secret"_s, {}, true);
  auto *edit = find<QLineEdit>(u"E_secret"_s);
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  edit->setText(u"pa\"ss"_s);
  const QString first = getString(u"secret"_s);
  // The text has to change and change back: setText() with the same text emits no textChanged, so
  // there would be no second encoding to compare.
  edit->setText(u"pa\"ssX"_s);
  edit->setText(u"pa\"ss"_s);
  const QString again = getString(u"secret"_s);
  EXPECT_NE(first, u"pa\"ss"_s);
  EXPECT_NE(first, again);
  EXPECT_EQ(decode(first), u"pa\"ss"_s);
  EXPECT_EQ(decode(again), u"pa\"ss"_s);

  // The old frame is destroyed here together with its fields, so the edit has to be looked up
  // again before it is used.
  rebuild().API_Field(u"secret"_s, u"Secret"_s, {}, true);
  edit = find<QLineEdit>(u"E_secret"_s);
  EXPECT_EQ(edit->text(), u"pa\"ss"_s);
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  // The button toggles: the first click shows the text, the second masks it.
  find<QToolButton>(u"Btn_secret"_s)->click();
  EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
  find<QToolButton>(u"Btn_secret"_s)->click();
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
}

TEST_F(SettingsFieldsTest, ShownPasswordsOfTheSectionsAreMaskedAgainWhenTheFrameHides) {
  m_frame->API_Field(u"secret"_s, u"Secret"_s, {}, true);
  m_frame->API_Field(u"plain"_s, u"Plain"_s, {}, false);
  // The frame must really be shown, or the hide() further down would cause no hide event and
  // nothing would be masked.
  m_frame->show();
  auto *secret = find<QLineEdit>(u"E_secret"_s);
  auto *plain = find<QLineEdit>(u"E_plain"_s);
  auto *eye = find<QToolButton>(u"Btn_secret"_s);
  eye->click();
  // Confirms that the password is readable first, so the masked state found later is due to hiding
  // the frame.
  ASSERT_EQ(secret->echoMode(), QLineEdit::Normal);
  EXPECT_TRUE(eye->isChecked());
  m_frame->hide();
  EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
  // The button has to follow the echo mode, otherwise the next click would toggle from the wrong
  // state.
  EXPECT_FALSE(eye->isChecked());
  EXPECT_EQ(plain->echoMode(), QLineEdit::Normal); // a field that is no password stays readable
}

TEST_F(SettingsFieldsTest, PasswordThatCannotBeEncodedIsShownAsAnErrorAndKeepsTheStoredOne) {
  m_frame->API_Field(u"secret"_s, u"Secret"_s, {}, true);
  auto *edit = find<QLineEdit>(u"E_secret"_s);
  edit->setText(u"ok"_s);
  const QString stored = getString(u"secret"_s);
  // The character U+0101 cannot be encoded. The failure is reported as a message and nothing is
  // written, so the encoding of "ok" survives.
  edit->setText(u"ok\u0101"_s);
  EXPECT_EQ(m_messages.size(), 1);
  EXPECT_EQ(getString(u"secret"_s), stored);
}

TEST_F(SettingsFieldsTest, ASectionWhoseBuildFailsLeavesNoItem) {
  // The default of an absent password is encoded and stored during the build, so a default that
  // cannot be encoded makes the build itself throw.
  EXPECT_THROW(m_frame->API_Field(u"bad"_s, u"Bad"_s, u"\u0101"_s, true), Exception);
  EXPECT_EQ(m_frame->findChild<QFrame *>(u"LBI_bad"_s), nullptr);
  m_frame->API_Field(u"good"_s, u"Good"_s, {}, false);
  auto *items = qobject_cast<QVBoxLayout *>(m_frame->LB_components->layout());
  // Index 1 is the place right after the connection item, so the failed section left no gap in the
  // layout either.
  EXPECT_EQ(items->indexOf(find<QFrame>(u"LBI_good"_s)), 1);
}

TEST_F(SettingsFieldsTest, NumericFieldTakesOnlyDigitsAndBackspaceUpToItsLength) {
  m_frame->API_FieldNumeric(u"port"_s, u"Port"_s, u"80"_s, 5);
  auto *edit = find<TEditNumeric>(u"E_port"_s);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(getString(u"port"_s), u"80"_s);
  edit->setFocus();
  // Puts the cursor after the stored "80" without selecting it, so typing adds to the text and
  // does not replace it.
  edit->end(false);
  // Of these keys just 8 and 1 are digits, so "80" becomes "8081".
  QTest::keyClicks(edit, u"8a-. 1x"_s);
  EXPECT_EQ(edit->text(), u"8081"_s);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), u"808"_s);
  QTest::keyClick(edit, Qt::Key_Left); // keys that type nothing pass
  // After Backspace and Left the cursor stands between "80" and the last 8. Two nines go in,
  // giving "80998", and the third is refused because the field is limited to 5 characters.
  QTest::keyClicks(edit, u"999"_s);
  EXPECT_EQ(edit->text(), u"80998"_s);
  EXPECT_EQ(getString(u"port"_s), u"80998"_s);
}

TEST_F(SettingsFieldsTest, CheckBoxShowsTheStoredStateOrShowsAndStoresItsDefault) {
  struct Case {
    QString key;
    // Empty means that no flag is stored, which must be told apart from a stored false.
    std::optional<bool> storedBool;
    QString storedText; // a value of another kind
    bool def;
    bool shown;
  };
  // A stored flag wins over an opposite default. A stored text does not count as a flag, so the
  // default applies as if the value were absent.
  const Case cases[] = {
      {u"absent-true"_s, {}, {}, true, true},      {u"absent-false"_s, {}, {}, false, false},
      {u"stored-false"_s, false, {}, true, false}, {u"stored-true"_s, true, {}, false, true},
      {u"text"_s, {}, u"yes"_s, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key.toStdString());
    if (c.storedBool)
      setBool(c.key, *c.storedBool);
    if (!c.storedText.isEmpty())
      setString(c.key, c.storedText);
    m_frame->API_FieldBool(c.key, c.key, u"Caption"_s, c.def);
    auto *box = find<QCheckBox>(u"CHK_"_s + c.key);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->isChecked(), c.shown);
    EXPECT_EQ(box->text(), u"Caption"_s);
    // The state is kept as the integer 1 or 0. In the text row this also shows that the text has
    // been replaced.
    EXPECT_EQ(getInteger(c.key), c.shown ? 1 : 0);
    // A click flips the box, and the new state is stored at once.
    box->click();
    EXPECT_EQ(getInteger(c.key), c.shown ? 0 : 1);
  }
}

TEST_F(SettingsFieldsTest, TimeFieldShowsStoredMinutesAndSnapsToItsMinimum) {
  // Times are stored as minutes since midnight, so 90 shows as 1:30.
  setInteger(u"a-timer-repeatedly-frequency"_s, 90);
  m_frame->TimerRepeatedly_Afegir(u"a"_s, u"A"_s, 0, 30);
  auto *edit = find<QTimeEdit>(u"E_a-timer-repeatedly-frequency"_s);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->time(), QTime(1, 30));
  // The tag carries the field's minimum in minutes; a frequency may not be lower than 1.
  EXPECT_EQ(edit->property(kTag).toInt(), 1);

  // 0:00 is below the minimum, so the control moves to 0:01 and the store gets 1; what is shown
  // and what is stored must agree.
  edit->setTime(QTime(0, 0));
  EXPECT_EQ(edit->time(), QTime(0, 1));
  EXPECT_EQ(getInteger(u"a-timer-repeatedly-frequency"_s), 1);
  edit->setTime(QTime(2, 5));
  // 2 * 60 + 5 = 125.
  EXPECT_EQ(getInteger(u"a-timer-repeatedly-frequency"_s), 125);

  // Absent: the default, stored at once; one below the minimum is stored as the minimum.
  m_frame->TimerPeriodically_Afegir(u"p"_s, u"P"_s, 0, 0, false, {}, false, 23, 59);
  EXPECT_EQ(find<QTimeEdit>(u"E_p-timer-periodically-start-time"_s)->time(), QTime(23, 59));
  // 23:59 is minute 1439, the last one a time field can show.
  EXPECT_EQ(getInteger(u"p-timer-periodically-start-time"_s), 23 * 60 + 59);
  // The default of 0:00 is raised to 0:01 before it is stored, just as an edit would be.
  EXPECT_EQ(find<QTimeEdit>(u"E_p-timer-periodically-repetitions"_s)->time(), QTime(0, 1));
  EXPECT_EQ(getInteger(u"p-timer-periodically-repetitions"_s), 1);
  // The search covers the whole frame, so it would also find a check box placed outside this
  // section.
  EXPECT_EQ(m_frame->findChild<QCheckBox *>(), nullptr); // no enable option

  // A start time may be 0:00.
  auto *start = find<QTimeEdit>(u"E_p-timer-periodically-start-time"_s);
  // Unlike the repetitions, the start time has no minimum of one minute, so midnight stays 0 and
  // is not moved.
  start->setTime(QTime(0, 0));
  EXPECT_EQ(getInteger(u"p-timer-periodically-start-time"_s), 0);
}

TEST_F(SettingsFieldsTest, TimeFieldTakesItsDefaultForAStoredValueItCannotShow) {
  setString(u"s-timer-repeatedly-frequency"_s, u"90"_s); // text, not an integer
  // 24 * 60 = 1440 is one minute past 23:59, the first value that cannot be shown as a time of
  // day.
  setInteger(u"n-timer-repeatedly-frequency"_s, 24 * 60);
  m_frame->TimerRepeatedly_Afegir(u"s"_s, u"S"_s, 0, 45);
  m_frame->TimerRepeatedly_Afegir(u"n"_s, u"N"_s, 3, 0);
  EXPECT_EQ(find<QTimeEdit>(u"E_s-timer-repeatedly-frequency"_s)->time(), QTime(0, 45));
  // The text "90" is not converted: the default of 45 minutes replaces it in the store as an
  // integer.
  EXPECT_EQ(getInteger(u"s-timer-repeatedly-frequency"_s), 45);
  EXPECT_EQ(find<QTimeEdit>(u"E_n-timer-repeatedly-frequency"_s)->time(), QTime(3, 0));
  // The value out of range is overwritten as well: the default of 3:00 is stored as 180.
  EXPECT_EQ(getInteger(u"n-timer-repeatedly-frequency"_s), 180);
}

TEST_F(SettingsFieldsTest, ChoiceFieldEntriesSelectionAndDefault) {
  struct Case {
    QString key;
    QString entries;
    QString stored;
    QString def;
    QStringList shown;
    int selected;
    QString storedAfter;
  };
  // A stored entry wins over the default. Without either, nothing is selected, even when there is
  // a single entry. In the last row neither Z nor Y is in the list, so nothing is selected and the
  // stored Z is left as it was.
  const Case cases[] = {
      {u"three"_s, u"A;B;C"_s, {}, {}, {u"A"_s, u"B"_s, u"C"_s}, -1, {}},
      {u"one"_s, u"A"_s, {}, {}, {u"A"_s}, -1, {}},
      {u"stored"_s, u"A;B;C"_s, u"B"_s, u"C"_s, {u"A"_s, u"B"_s, u"C"_s}, 1, u"B"_s},
      {u"default"_s, u"A;B;C"_s, {}, u"C"_s, {u"A"_s, u"B"_s, u"C"_s}, 2, u"C"_s},
      {u"unknown"_s, u"A;B"_s, u"Z"_s, u"Y"_s, {u"A"_s, u"B"_s}, -1, u"Z"_s},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key.toStdString());
    if (!c.stored.isEmpty())
      setString(c.key, c.stored);
    m_frame->API_FieldCombobox(c.key, c.key, c.def, c.entries);
    auto *box = find<QComboBox>(u"CB_"_s + c.key);
    ASSERT_NE(box, nullptr);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
      shown.append(box->itemText(i));
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(box->currentIndex(), c.selected);
    // Building the field writes just in the case where nothing is stored and the default is one of
    // the entries.
    EXPECT_EQ(getString(c.key), c.storedAfter);
  }
  auto *box = find<QComboBox>(u"CB_three"_s);
  box->setCurrentIndex(2);
  EXPECT_EQ(getString(u"three"_s), u"C"_s);
  box->setCurrentIndex(-1); // a change without a selected entry is an error, and stores nothing
  EXPECT_EQ(m_messages, QStringList{u"CampComboChange: no entry selected (three)"_s});
  EXPECT_EQ(getString(u"three"_s), u"C"_s);
}

TEST_F(SettingsFieldsTest, FileFieldOpensTheDialogAtTheShownPathAndStoresTheChoice) {
  setString(u"log"_s, u"C:\\logs\\today.txt"_s);
  m_frame->API_OpenDialogField(u"log"_s, u"Log"_s, {}, TOpenDialog_File_or_Directory::OD_File);
  auto *button = find<QPushButton>(u"Btn_log"_s);
  EXPECT_EQ(button->text(), u"C:\\logs\\today.txt"_s);

  // No answer is queued, so the dialog returns an empty path, which the field treats as a cancel.
  button->click(); // cancelled
  // The shown path is split at its last separator: the dialog gets C:\logs as the folder and
  // today.txt as the file name.
  EXPECT_EQ(m_dialogs, QStringList{u"file|All Files|*.*|C:\\logs|today.txt"_s});
  EXPECT_EQ(button->text(), u"C:\\logs\\today.txt"_s);

  // Written with forward slashes on purpose, so that the conversion to native separators can be
  // checked on the button and in the store.
  const QString chosen = QDir::fromNativeSeparators(m_config.filePath(u"other.log"_s));
  m_answers = {chosen};
  button->click();
  EXPECT_EQ(button->text(), QDir::toNativeSeparators(chosen));
  EXPECT_EQ(getString(u"log"_s), QDir::toNativeSeparators(chosen));
  // A further click is needed to see where the dialog starts after a choice: it must open at
  // other.log, the path now shown, and no longer at the one first loaded.
  m_answers = {m_config.filePath(u"third.log"_s)};
  button->click();
  EXPECT_EQ(m_dialogs.last(),
            u"file|All Files|*.*|"_s + PathFolderPart(QDir::toNativeSeparators(chosen)) + u"|other.log"_s);
}

TEST_F(SettingsFieldsTest, FolderFieldAsksFromTheShownFolderAndStoresTheChoice) {
  const QString start = m_config.filePath(u"data"_s);
  // The folder is never created by this test, so the field has to pass on a start path that does
  // not exist.
  setString(u"dir"_s, start);
  m_frame->API_OpenDialogField(u"dir"_s, u"Dir"_s, {}, TOpenDialog_File_or_Directory::OD_Directory);
  auto *button = find<QPushButton>(u"Btn_dir"_s);
  m_answers = {m_config.path()};
  button->click();
  EXPECT_EQ(m_dialogs, QStringList{u"folder|Select Directory|"_s + start});
  EXPECT_EQ(getString(u"dir"_s), QDir::toNativeSeparators(m_config.path()));
}

TEST_F(SettingsFieldsTest,
       DialogFieldWithoutAStoredPathShowsAndStoresItsDefaultAndMakesItsFolderOneLevelDeep) {
  struct Case {
    QString key;
    TOpenDialog_File_or_Directory kind;
    QString def; // under the test's folder
    // The folder expected to exist afterwards; empty where none may be made.
    QString made;
  };
  // For a folder field the default itself is created, for the two file kinds the folder part of
  // the default. The last row needs two new levels, so nothing is created for it.
  const Case cases[] = {
      {u"dir"_s, TOpenDialog_File_or_Directory::OD_Directory, u"out"_s, u"out"_s},
      {u"dirfile"_s, TOpenDialog_File_or_Directory::OD_Directory_File, u"in/data.csv"_s, u"in"_s},
      {u"file"_s, TOpenDialog_File_or_Directory::OD_File, u"logs/app.log"_s, u"logs"_s},
      {u"deep"_s, TOpenDialog_File_or_Directory::OD_Directory, u"missing/deeper"_s, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key.toStdString());
    const QString def = m_config.filePath(c.def);
    m_frame->API_OpenDialogField(c.key, c.key, def, c.kind);
    // A default is shown and stored exactly as given; separators are not converted as they are for
    // a chosen path.
    EXPECT_EQ(find<QPushButton>(u"Btn_"_s + c.key)->text(), def);
    EXPECT_EQ(getString(c.key), def);
    if (!c.made.isEmpty()) {
      EXPECT_TRUE(QDir(m_config.filePath(c.made)).exists());
    }
  }
  // Checks the upper level, since making just "missing" would already be a partial result.
  EXPECT_FALSE(QDir(m_config.filePath(u"missing"_s)).exists());
  // Only the folder is prepared; the file named by the default is not created.
  EXPECT_FALSE(QFileInfo::exists(m_config.filePath(u"logs/app.log"_s)));
}

TEST_F(SettingsFieldsTest, BasicAuthenticatorSectionWithAndWithoutTypesAndDocumentation) {
  m_frame->API_BasicAuthenticator(u"plain"_s, u"Plain"_s, {}, 0, {}, u"-url"_s, u"Address"_s, u"-user"_s,
                                  u"User"_s, u"-pass"_s, u"Pass"_s);
  m_frame->API_BasicAuthenticator(u"typed"_s, u"Typed"_s, u"REST;SOAP"_s, 60, u"How to."_s, u"-url"_s,
                                  u"Address"_s, u"-user"_s, u"User"_s, u"-pass"_s, u"Pass"_s);
  EXPECT_EQ(find<QFrame>(u"LBI_plain"_s)->height(), 116);
  // The type list adds 159 - 116 = 43 to the height, and the documentation adds the 60 passed in.
  EXPECT_EQ(find<QFrame>(u"LBI_typed"_s)->height(), 159 + 60);
  EXPECT_EQ(m_frame->findChild<QComboBox *>(u"CB_plain-api-type"_s), nullptr);
  EXPECT_EQ(find<QComboBox>(u"CB_typed-api-type"_s)->count(), 2);
  EXPECT_EQ(find<QLineEdit>(u"E_plain-url"_s)->geometry(), QRect(16, 40, 289, 22));
  // The fields move down by the 43 of the type list alone; the documentation's height does not
  // shift them.
  EXPECT_EQ(find<QLineEdit>(u"E_typed-url"_s)->geometry(), QRect(16, 40 + 43, 289, 22));
  EXPECT_EQ(find<QLineEdit>(u"E_typed-pass"_s)->geometry(), QRect(128, 84 + 43, 177, 22));
  EXPECT_EQ(find<QLabel>(u"L_typed-url"_s)->text(), u"Address"_s);
  EXPECT_EQ(find<QLabel>(u"L_doc_typed"_s)->text(), u"How to."_s);
  // No address was given, so the field starts with the bare scheme and stores it.
  EXPECT_EQ(getString(u"plain-url"_s), u"https://"_s);

  find<QLineEdit>(u"E_typed-pass"_s)->setText(u"pw"_s);
  EXPECT_EQ(decode(getString(u"typed-pass"_s)), u"pw"_s);
  EXPECT_NE(getString(u"typed-pass"_s), u"pw"_s);
}

TEST_F(SettingsFieldsTest, OAuth2SectionKeysDefaultsAndSecret) {
  m_frame->API_OAuth2(u"o"_s, u"O"_s, u"https://auth"_s, u"client_credentials"_s);
  // The address and grant type passed in are defaults; with nothing stored they are written while
  // the section is built.
  EXPECT_EQ(getString(u"o-api-url"_s), u"https://auth"_s);
  EXPECT_EQ(getString(u"o-api-oauth2-grant-type"_s), u"client_credentials"_s);
  find<QLineEdit>(u"E_o-api-oauth2-client-id"_s)->setText(u"id-1"_s);
  auto *secret = find<QLineEdit>(u"E_o-api-oauth2-client-secret"_s);
  EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
  secret->setText(u"s3"_s);
  EXPECT_EQ(getString(u"o-api-oauth2-client-id"_s), u"id-1"_s);
  // The secret can be read back only by decoding it, while the client id checked above is stored
  // as typed.
  EXPECT_EQ(decode(getString(u"o-api-oauth2-client-secret"_s)), u"s3"_s);
  EXPECT_NE(getString(u"o-api-oauth2-client-secret"_s), u"s3"_s);
}

// Calls the field builders directly on a plain widget, which reaches font sizes and a numeric
// password that the sections above do not use.
TEST_F(SettingsFieldsTest, BuildingBlocksOnTheirOwn) {
  QWidget parent;
  const TFieldSeams fieldSeams = std::make_shared<const TAppSeams>(seams());
  TAPIRegistry Reg(AppIdentity().AppSettingsFolder, true);

  // A larger font: label and edit each grow by (size - 12) * 1.5, and the edit moves below the label.
  QLineEdit *big = TSettingsFields::CrearCampText(Reg, &parent, u"big"_s, 10, 20, 200, u"Big"_s, {}, false,
                                                  16, fieldSeams);
  // At size 16 the growth is (16 - 12) * 1.5 = 6. The label goes from 17 to 23 and the edit from
  // 22 to 28, and the edit starts at 20 + 18 + 6 = 44.
  EXPECT_EQ(parent.findChild<QLabel *>(u"L_big"_s)->geometry(), QRect(10, 20, 200, 23));
  EXPECT_EQ(big->geometry(), QRect(10, 44, 200, 28));

  // A numeric password: stored encoded, no show button.
  TEditNumeric *pin = TSettingsFields::CrearCampNumeric(Reg, &parent, u"pin"_s, 10, 80, 60, u"PIN"_s, {},
                                                        true, 4, fieldSeams);
  // At the normal size the edit starts 18 below the label's top: 80 + 18 = 98.
  EXPECT_EQ(pin->geometry(), QRect(10, 98, 60, 22));
  EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
  EXPECT_EQ(pin->findChild<QToolButton *>(), nullptr);
  pin->setText(u"1234"_s);
  // The test closes its own key first; the checks then read the store through the fixture and not
  // through Reg.
  Reg.CloseKey();
  EXPECT_NE(getString(u"pin"_s), u"1234"_s);
  EXPECT_EQ(decode(getString(u"pin"_s)), u"1234"_s);
}
