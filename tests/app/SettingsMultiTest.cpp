// The multi-account sections of the configuration page: tabs from the stored accounts, the "+" and
// "-" tabs, the older single-account keys and the account lists.
#include "SettingsBuilderFixture.h"

#include "app/sections/TTabControl_amb_Variables.h"
#include "settings/Crypt.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

using namespace Qt::StringLiterals;

// Each test stores settings keys, lets m_frame build a section from them, then works the tabs and
// fields and checks both the widgets and the stored values. The keys have to be stored before the
// section is built, because the tabs are made from them at that moment. Numbers in keys start at 1
// and tab indexes at 0, so account n sits at index n - 1. The "+" and "-" tabs follow the last
// account, so their indexes move with each account added or removed.
class SettingsMultiTest : public SettingsBuilderFixture {
protected:
  // List position i goes to key number i + 1: storeNames("svc", {"first", "second"}) writes
  // svc-api-name-1 and svc-api-name-2. Higher numbers stored earlier are not cleared, and an empty
  // string in the list is stored as an empty name.
  void storeNames(const QString &nom, const QStringList &names) {
    for (qsizetype i = 0; i < names.size(); ++i)
      setString(nom + u"-api-name-"_s + QString::number(i + 1), names.at(i));
  }
  // Selects a tab the way the operator does.
  static void clickTab(QTabWidget *tc, int index) {
    QTabBar *bar = tc->tabBar();
    // The click goes to the centre of the tab's rectangle, which is only reliable once the bar is
    // laid out, so the frame has to be shown first. Tests that don't show it use setCurrentIndex
    // instead.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  }
};

TEST_F(SettingsMultiTest, BasicAccountsComeFromTheNameKeysAndPlusAndMinusAddAndRemoveTheLast) {
  storeNames(u"svc"_s, {u"first"_s, u"second"_s});
  setString(u"svc-api-basic-auth-username-2"_s, u"bob"_s);
  m_frame->API_Multi_BasicAutheticator(u"svc"_s, u"Service"_s, u"https://svc"_s, true);
  m_frame->show(); // tabs take clicks only when shown
  auto *tc = find<QTabWidget>(u"TC_svc"_s);
  ASSERT_NE(tc, nullptr);
  EXPECT_EQ(find<QFrame>(u"LBI_svc"_s)->height(), 158);
  EXPECT_EQ(tabTexts(tc), (QStringList{u"1"_s, u"2"_s, u"+"_s, u"-"_s}));
  EXPECT_EQ(find<QLineEdit>(u"E_svc-api-name-2"_s)->text(), u"second"_s);
  EXPECT_EQ(find<QLineEdit>(u"E_svc-api-url-1"_s)->text(), u"https://svc"_s);
  EXPECT_EQ(find<QLineEdit>(u"E_svc-api-basic-auth-password-2"_s)->echoMode(), QLineEdit::Password);

  clickTab(tc, 3); // "-"
  EXPECT_EQ(tabTexts(tc), (QStringList{u"1"_s, u"+"_s, u"-"_s}));
  EXPECT_EQ(tc->currentIndex(), 0);
  // A null QString equals an empty one, so this passes whether the name key was removed or just
  // emptied.
  EXPECT_EQ(getString(u"svc-api-name-2"_s), QString());
  EXPECT_EQ(getString(u"svc-api-basic-auth-username-2"_s), u"bob"_s); // the other keys stay
  EXPECT_EQ(m_frame->findChild<QLineEdit *>(u"E_svc-api-name-2"_s), nullptr);

  // With one account left the tabs are "1", "+", "-", so "+" is at index 1. Adding account 2 takes
  // that index and pushes "+" to 2, where the next click goes.
  clickTab(tc, 1); // "+"
  clickTab(tc, 2); // "+" again, now third
  EXPECT_EQ(tabTexts(tc), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"+"_s, u"-"_s}));
  EXPECT_EQ(tc->currentIndex(), 2);
  EXPECT_EQ(tc->widget(2)->objectName(), u"TI_svc-3"_s);
  auto *url3 = find<QLineEdit>(u"E_svc-api-url-3"_s);
  // An added account starts with a bare scheme; the URL passed to the section was only the default
  // for account 1.
  EXPECT_EQ(url3->text(), u"https://"_s);
  EXPECT_EQ(url3->parentWidget(), tc->widget(2));

  // A new account counts once it has a name.
  find<QLineEdit>(u"E_svc-api-name-2"_s)->setText(u"two"_s);
  // Both names are needed: "-" emptied name 2 earlier, and a gap there would end the list before
  // account 3 at the rebuild.
  find<QLineEdit>(u"E_svc-api-name-3"_s)->setText(u"three"_s);
  rebuild().API_Multi_BasicAutheticator(u"svc"_s, u"Service"_s, u"https://svc"_s, true);
  EXPECT_EQ(tabTexts(find<QTabWidget>(u"TC_svc"_s)), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"+"_s, u"-"_s}));
}

TEST_F(SettingsMultiTest, MinusKeepsAccountOne) {
  storeNames(u"svc"_s, {u"only"_s});
  m_frame->API_Multi_BasicAutheticator(u"svc"_s, u"Service"_s, {}, true);
  auto *tc = find<QTabWidget>(u"TC_svc"_s);
  // With a single account, index 2 is "-". Selecting it must put the selection back on account 1
  // without clearing its name.
  tc->setCurrentIndex(2);
  EXPECT_EQ(tabTexts(tc), (QStringList{u"1"_s, u"+"_s, u"-"_s}));
  EXPECT_EQ(tc->currentIndex(), 0);
  EXPECT_EQ(getString(u"svc-api-name-1"_s), u"only"_s);
}

TEST_F(SettingsMultiTest, SectionsWithoutPlusAndMinusOnlySwitchAccounts) {
  storeNames(u"basic"_s, {u"a"_s, u"b"_s, u"c"_s});
  storeNames(u"keys"_s, {u"k1"_s, u"k2"_s, u"k3"_s});
  m_frame->API_Multi_BasicAutheticator(u"basic"_s, u"Basic"_s, {}, false);
  m_frame->API_Multi_APIKey(u"keys"_s, u"Keys"_s, {}, false, {}, {}, {});
  for (const QString &name : {u"TC_basic"_s, u"TC_keys"_s}) {
    SCOPED_TRACE(name.toStdString());
    auto *tc = find<QTabWidget>(name);
    EXPECT_EQ(tabTexts(tc), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    // Indexes 2 and 1 are the last two tabs, the places "-" and "+" take in the other sections.
    // Here they are ordinary accounts, so selecting them must neither add nor remove anything.
    tc->setCurrentIndex(2);
    tc->setCurrentIndex(1);
    EXPECT_EQ(tabTexts(tc), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    EXPECT_EQ(tc->currentIndex(), 1);
  }
  EXPECT_EQ(getString(u"basic-api-name-3"_s), u"c"_s);
  EXPECT_EQ(getString(u"keys-api-name-3"_s), u"k3"_s);
}

TEST_F(SettingsMultiTest, OlderSingleAccountBecomesAccountOne) {
  const QString encoded = TCrypt::EncodePWDEx(u"old pw"_s, TCrypt::ProgramSecurityString(), 0, 5);
  setString(u"svc-api-url"_s, u"https://old"_s);
  setString(u"svc-api-basic-auth-username"_s, u"olduser"_s);
  setString(u"svc-api-basic-auth-password"_s, encoded);
  m_frame->API_Multi_BasicAutheticator(u"svc"_s, u"Service"_s, u"https://new"_s, true);
  EXPECT_EQ(getString(u"svc-api-url-1"_s), u"https://old"_s);
  EXPECT_EQ(getString(u"svc-api-basic-auth-username-1"_s), u"olduser"_s);
  // The password moves to the account 1 key in its encoded form, unchanged, while the field
  // further down shows the decoded text.
  EXPECT_EQ(getString(u"svc-api-basic-auth-password-1"_s), encoded);
  EXPECT_EQ(find<QLineEdit>(u"E_svc-api-url-1"_s)->text(), u"https://old"_s);
  EXPECT_EQ(find<QLineEdit>(u"E_svc-api-basic-auth-username-1"_s)->text(), u"olduser"_s);
  EXPECT_EQ(find<QLineEdit>(u"E_svc-api-basic-auth-password-1"_s)->text(), u"old pw"_s);

  // Once account 1 has its own URL, the older keys are left alone.
  find<QLineEdit>(u"E_svc-api-url-1"_s)->setText(u"https://mine"_s);
  rebuild().API_Multi_BasicAutheticator(u"svc"_s, u"Service"_s, {}, true);
  EXPECT_EQ(find<QLineEdit>(u"E_svc-api-url-1"_s)->text(), u"https://mine"_s);
}

TEST_F(SettingsMultiTest, AccountListsNameEveryStoredAccount) {
  struct Case {
    QStringList names;
    QStringList listed;
  };
  // An empty name ends the list, except for account 1, which is listed even when empty. So {"a",
  // "", "c"} gives only "a", {"", "b"} gives both entries, and no names at all give one empty
  // entry.
  const Case cases[] = {
      {{}, {QString()}},
      {{u"a"_s, u"b"_s}, {u"a"_s, u"b"_s}},
      {{QString(), u"b"_s}, {QString(), u"b"_s}},
      {{u"a"_s, QString(), u"c"_s}, {u"a"_s}},
  };
  int n = 0;
  for (const Case &c : cases) {
    // Each case gets its own prefix, list1 to list3, so names stored by one case can't show up in
    // the next.
    const QString nom = u"list"_s + QString::number(++n);
    SCOPED_TRACE(nom.toStdString());
    storeNames(nom, c.names);
    for (bool apiKey : {false, true}) {
      QComboBox box;
      // An entry already in the box shows that the call appends and does not clear. It is also why
      // the listed names are read from index 1, and it must stay the current entry.
      box.addItem(u"kept"_s);
      if (apiKey)
        m_frame->API_Multi_APIKey_GetList(nom, &box);
      else
        m_frame->API_Multi_BasicAutheticator_GetList(nom, &box);
      QStringList listed;
      for (int i = 1; i < box.count(); ++i)
        listed.append(box.itemText(i));
      EXPECT_EQ(listed, c.listed);
      EXPECT_EQ(box.itemText(0), u"kept"_s);
      EXPECT_EQ(box.currentIndex(), 0);
    }
  }
}

TEST_F(SettingsMultiTest, ApiKeySectionKeepsItsStringsAndNotification) {
  storeNames(u"k"_s, {u"main key"_s});
  int verified = 0;
  m_frame->API_Multi_APIKey(u"k"_s, u"Keys"_s, u"https://api"_s, true, u"X-Url"_s, u"X-Key"_s,
                            [&verified](QObject *) { ++verified; });
  m_frame->show();
  auto *tc = find<TTabControl_amb_Variables>(u"TC_k"_s);
  ASSERT_NE(tc, nullptr);
  // The URL and the two strings after the flag are kept on the tab control in str_1, str_2 and
  // str_3, in the order they were passed.
  EXPECT_EQ(tc->str_1, u"https://api"_s);
  EXPECT_EQ(tc->str_2, u"X-Url"_s);
  EXPECT_EQ(tc->str_3, u"X-Key"_s);
  EXPECT_FALSE(tc->HitTest);
  ASSERT_TRUE(tc->OnClick);
  QTest::mouseClick(tc, Qt::LeftButton, {}, tc->rect().center()); // hit testing is off
  EXPECT_EQ(verified, 0);
  // Only this flag changes between the two identical clicks, so it alone decides whether the
  // callback given to the section runs.
  tc->HitTest = true;
  QTest::mouseClick(tc, Qt::LeftButton, {}, tc->rect().center());
  EXPECT_EQ(verified, 1);

  EXPECT_EQ(tabTexts(tc), (QStringList{u"1"_s, u"+"_s, u"-"_s}));
  EXPECT_EQ(find<QLineEdit>(u"E_k-api-name-1"_s)->text(), u"main key"_s);
  // Making "+" current is enough to add an account; no mouse click is needed. The new tab moves
  // "-" from index 2 to 3, the index selected below.
  tc->setCurrentIndex(1);
  EXPECT_EQ(tabTexts(tc), (QStringList{u"1"_s, u"2"_s, u"+"_s, u"-"_s}));
  find<QLineEdit>(u"E_k-api-name-2"_s)->setText(u"spare"_s);
  EXPECT_EQ(getString(u"k-api-name-2"_s), u"spare"_s);
  tc->setCurrentIndex(3);
  EXPECT_EQ(getString(u"k-api-name-2"_s), QString());
  EXPECT_EQ(tabTexts(tc), (QStringList{u"1"_s, u"+"_s, u"-"_s}));
}

TEST_F(SettingsMultiTest, DevicesComeFromTheAddressKeysWithTheMainMarkAndTypes) {
  setString(u"dev-api-ip-1"_s, u"10.0.0.5"_s);
  setString(u"dev-api-ip-2"_s, u"10.0.0.6"_s);
  setString(u"dev-api-type-2"_s, u"Reader"_s);
  // Here the last argument turns on the "(Main Device)" mark on tab 1, not the "+" and "-" tabs,
  // which also appear when it is false.
  m_frame->API_Multi_IPPort(u"dev"_s, u"Devices"_s, u"Terminal;Reader"_s, true);
  auto *tc = find<QTabWidget>(u"TC_dev"_s);
  EXPECT_EQ(find<QFrame>(u"LBI_dev"_s)->height(), 121);
  EXPECT_EQ(tabTexts(tc), (QStringList{u"1 (Main Device)"_s, u"2"_s, u"+"_s, u"-"_s}));
  EXPECT_EQ(find<QLineEdit>(u"E_dev-api-ip-2"_s)->text(), u"10.0.0.6"_s);
  EXPECT_EQ(find<QLineEdit>(u"E_dev-api-port-1"_s)->text(), u"9922"_s);
  // No port was stored for either device. Building the section writes the default to the settings
  // as well as showing it in the field.
  EXPECT_EQ(getString(u"dev-api-port-2"_s), u"9922"_s);
  EXPECT_EQ(find<QComboBox>(u"CB_dev-api-type-2"_s)->currentText(), u"Reader"_s);
  // Device 1 has no stored type, so nothing is selected, rather than the first type in the list.
  EXPECT_EQ(find<QComboBox>(u"CB_dev-api-type-1"_s)->currentIndex(), -1);

  tc->setCurrentIndex(2); // "+": device 3, with the types and no main mark
  EXPECT_EQ(tabTexts(tc), (QStringList{u"1 (Main Device)"_s, u"2"_s, u"3"_s, u"+"_s, u"-"_s}));
  // The semicolon separates the types: "Terminal;Reader" gives two entries.
  EXPECT_EQ(find<QComboBox>(u"CB_dev-api-type-3"_s)->count(), 2);
  const QString address3 = getString(u"dev-api-ip-3"_s);
  EXPECT_FALSE(address3.isEmpty()); // the default address is stored, so the device stays
  tc->setCurrentIndex(4);           // "-"
  EXPECT_EQ(tabTexts(tc), (QStringList{u"1 (Main Device)"_s, u"2"_s, u"+"_s, u"-"_s}));
  EXPECT_EQ(getString(u"dev-api-ip-2"_s), u"10.0.0.6"_s);
  EXPECT_EQ(getString(u"dev-api-ip-3"_s), QString());
  // Removing a device clears only its address, the key that decides whether it is listed; its port
  // stays stored.
  EXPECT_EQ(getString(u"dev-api-port-3"_s), u"9922"_s);
  // Two devices are left, so "-" has moved back from index 4 to 3, and this selection removes
  // device 2.
  tc->setCurrentIndex(3); // "-" again
  EXPECT_EQ(tabTexts(tc), (QStringList{u"1 (Main Device)"_s, u"+"_s, u"-"_s}));

  rebuild().API_Multi_IPPort(u"dev"_s, u"Devices"_s, {}, false);
  tc = find<QTabWidget>(u"TC_dev"_s);
  EXPECT_EQ(tabTexts(tc), (QStringList{u"1"_s, u"+"_s, u"-"_s}));
  EXPECT_EQ(m_frame->findChild<QComboBox *>(), nullptr); // no type list, no type field
}

TEST_F(SettingsMultiTest, ClosingTheFrameChangesNothingStored) {
  storeNames(u"svc"_s, {u"a"_s, u"b"_s});
  setString(u"dev-api-ip-1"_s, u"10.0.0.5"_s);
  setString(u"dev-api-ip-2"_s, u"10.0.0.6"_s);
  m_frame->API_Multi_BasicAutheticator(u"svc"_s, u"Service"_s, {}, true);
  m_frame->API_Multi_IPPort(u"dev"_s, u"Devices"_s, u"A;B"_s, false);
  m_frame->API_FieldCombobox(u"c"_s, u"C"_s, u"B"_s, u"A;B"_s);
  // Account 2 is the last one before "+". If destroying the tabs moved the selection on to "+" or
  // "-" and that were handled as a choice, an account could be added or its name cleared.
  find<QTabWidget>(u"TC_svc"_s)->setCurrentIndex(1);
  // Destroys the frame with its tabs and combo boxes while their change handlers may still be
  // connected; the stored values are read afterwards.
  m_frame.reset();
  EXPECT_EQ(getString(u"svc-api-name-1"_s), u"a"_s);
  EXPECT_EQ(getString(u"svc-api-name-2"_s), u"b"_s);
  EXPECT_EQ(getString(u"dev-api-ip-2"_s), u"10.0.0.6"_s);
  EXPECT_EQ(getString(u"c"_s), u"B"_s);
  EXPECT_TRUE(m_messages.isEmpty());
}
