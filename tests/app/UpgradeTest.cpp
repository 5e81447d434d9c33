// The update check at start-up and on the service image's double-click, the upgrade dialog's
// texts and its two answers, against the simulator's update service.
#include "AppFixture.h"

#include "app/servicepanel/ServicePanelWidgets.h"
#include "app/upgrade/NewVersion.h"
#include "support/Raised.h"
#include "update/apiPelmarKeepAlive.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Goes both into the simulated service's answer and to the client that asks it, so the two agree.
const QString kServicePassword = u"0f1ea523e31d01c0254141b42fe3715125d047544f0ceb58c39d1500dff5a33a"_s;

// A release text as the service sends it: URL-encoded form text.
QString encoded(const QString &text) {
  // The characters in the list stay as they are, so links remain readable, while a percent sign
  // becomes %25. The "%20" replaced afterwards can therefore only be an encoded space: "New
  // version %s" turns into "New+version+%25s".
  return QString::fromLatin1(QUrl::toPercentEncoding(text, "[]:/?=.")).replace(u"%20"_s, u"+"_s);
}

// The Spanish line takes two arguments, the version and then the program's name; the others take
// the version alone. The line with the link has no language mark and is shown whatever the
// language.
const QString kRelease = u"[CAT]Nova versi\u00f3 %s\n"
                         u"[ESP]Nueva versi\u00f3n %s de %s\n"
                         u"Baixada: [https://downloads.example/vistrel?v=1.2.3]\n"
                         u"[ENG]New version %s"_s;

// What the upgrade dialog showed when it came up.
struct Shown {
  QString caption;
  QString text;
  QSize size;
  Qt::WindowFlags flags;
  QPoint centre;
  bool memoReadOnly = false;
  bool wordWrap = false;
  QString yes;
  QString cancel;
  bool yesIsDefault = false;
  bool yesShown = false;
  bool caretAtEnd = false;
  QRect yesPlace, cancelPlace;
};

// Runs the upgrade path without a real dialog loop: startService() prepares the simulator and a
// client for it, upgradeSeams() sends the window's version query to that client and its dialog to
// answer(), which records what is shown in m_shown and presses a button. The version offered is
// not part of the simulated answer: each test stores it under "version" before building the
// window, and the running program is V.1.2.2.
class Upgrade : public AppFixture {
protected:
  // The simulator with its update service answering `service` (the fixture's "update" member).
  void startService(const QByteArray &service) {
    QFile file(m_fixturePath);
    // The original text is read once and kept, because some tests call this in a loop. Starting
    // from the file each time would add a second "update" member to the one already written.
    if (m_baseFixture.isEmpty()) {
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      m_baseFixture = file.readAll();
      file.close();
    }
    // The old simulator goes before its file is rewritten and a new one is started from it.
    m_sim.reset();
    QByteArray fixture = m_baseFixture;
    // The first brace is replaced by a brace and the new member, so {"a":1} becomes {"update":
    // X,"a":1}. The comma added requires the original object to have at least one member.
    fixture.replace(fixture.indexOf('{'), 1, QByteArray("{\"update\": " + service + ","));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(fixture);
    file.close();
    startServer();
    provisionGoodConnection();
    // Made after startServer(), since the address belongs to the new simulator. A client kept from
    // an earlier round would still ask the old one.
    m_client =
        std::make_unique<TDM_apiPelmarKeepAlive>(m_sim->apiUrl() + u"update-service"_s, kServicePassword);
  }
  // The argument's type picks the overload: a QByteArray is the service's whole JSON answer, a
  // QString only the release text of a successful one. The text is put between quotes without
  // escaping, so it must hold no quote, backslash or raw line break; encoded() sees to that.
  void startService(const QString &releaseText) {
    startService("{\"password\": \"" + kServicePassword.toUtf8() +
                 "\", \"result\": true, \"actualitzacio\": \"" + releaseText.toUtf8() + "\"}");
  }

  TAppSeams upgradeSeams() {
    TAppSeams s = seams();
    // The client is looked up through the fixture at each call, so the query reaches whichever
    // client startService() made last. The seams must not outlive the fixture.
    s.upgrade.ultimaVersio = [this](const QString &aplicacio, QString &version, QString &text) {
      return m_client->UltimaVersio(aplicacio, version, text);
    };
    s.upgrade.runDialog = [this](QDialog &dialog) { return answer(static_cast<TFNewVersion &>(dialog)); };
    return s;
  }

  // Stands in for the dialog's own modal loop: it shows the dialog, records it, clicks one button
  // and hands back the result the click left. The window then goes on as it would after a user's
  // answer.
  int answer(TFNewVersion &dialog) {
    dialog.show();
    dialog.activateWindow();
    // A field has the focus only in the active window, so the caret check below would fail if this
    // did not wait.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog, 5000));
    Shown seen;
    seen.caption = dialog.windowTitle();
    seen.text = dialog.M_NewVersion->toPlainText();
    seen.size = dialog.size();
    seen.flags = dialog.windowFlags();
    seen.centre = dialog.geometry().center();
    seen.memoReadOnly = dialog.M_NewVersion->isReadOnly();
    seen.wordWrap = dialog.M_NewVersion->lineWrapMode() == QPlainTextEdit::WidgetWidth;
    seen.yes = dialog.btnOk->text();
    seen.cancel = dialog.btnCancel->text();
    seen.yesIsDefault = dialog.btnOk->isDefault();
    seen.yesShown = dialog.btnOk->isVisible();
    seen.yesPlace = dialog.btnOk->geometry();
    seen.cancelPlace = dialog.btnCancel->geometry();
    seen.caretAtEnd =
        dialog.M_NewVersion->hasFocus() && dialog.M_NewVersion->textCursor().position() == seen.text.size();
    // Recorded before the click, which closes the dialog; afterwards the button would no longer
    // count as visible.
    m_shown.push_back(seen);
    // Where the dialog offers no accepting button, the other one is pressed even if the test asked
    // for "Yes".
    QTest::mouseClick(m_pressYes && seen.yesShown ? dialog.btnOk : dialog.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    return dialog.result();
  }

  // TryUpgradeVersion() returns before the service has answered, so the dialogs and messages of a
  // check may be looked at only after this wait.
  void waitUpgradeCheck(TFMain &window) {
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !AppConfigProbe(*window.FAppConfig).upgradeCheckRunning(); }, 15000));
  }

  // Empty until the first startService() of a test has read the file.
  QByteArray m_baseFixture;
  std::unique_ptr<TDM_apiPelmarKeepAlive> m_client;
  std::vector<Shown> m_shown;
  bool m_pressYes = true;
};

TEST_F(Upgrade, StartWithANewerVersionShowsTheReleaseAndItsButtonOpensTheLinkAndEnds) {
  startService(encoded(kRelease));
  setString(u"version"_s, u"V.1.2.3"_s);
  setString(u"language"_s, u"ESP"_s);
  TFMain window(upgradeSeams());
  waitStarted(window);

  // The start waits for the answer to the dialog, so everything is recorded once waitStarted()
  // returns.
  ASSERT_EQ(m_shown.size(), 1u);
  const Shown &shown = m_shown.front();
  EXPECT_EQ(shown.caption, u"Vistrel - Biostar2 (V.1.2.2) -> New Version: V.1.2.3"_s);
  EXPECT_EQ(shown.text, u"Nueva versi\u00f3n V.1.2.3 de Vistrel - Biostar2\n"
                        u"Baixada: [https://downloads.example/vistrel?v=1.2.3]"_s);
  EXPECT_EQ(shown.size, QSize(520, 520));
  EXPECT_TRUE(shown.flags & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(shown.flags & Qt::WindowCloseButtonHint);
  // Two pixels of play for the halves lost when the centres are rounded to whole pixels.
  EXPECT_LE((shown.centre - window.frameGeometry().center()).manhattanLength(), 2);
  EXPECT_TRUE(shown.memoReadOnly);
  EXPECT_TRUE(shown.wordWrap);
  // The text asks nothing (the "?" is the address's): the buttons say what they do.
  EXPECT_EQ(shown.yes, u"Open the download page"_s);
  EXPECT_EQ(shown.cancel, u"Close"_s);
  EXPECT_TRUE(shown.yesIsDefault);
  EXPECT_TRUE(shown.caretAtEnd);

  // The address is what stood between the brackets, with its query intact.
  EXPECT_EQ(m_opened, std::vector<QUrl>{QUrl(u"https://downloads.example/vistrel?v=1.2.3"_s)});
  EXPECT_EQ(m_processEnds, 1);
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
  EXPECT_EQ(requestLines().first(), u"POST /api/update-service/ultima_versio"_s); // before the login
}

TEST_F(Upgrade, CancelLeavesTheProgramRunning) {
  startService(encoded(kRelease));
  setString(u"version"_s, u"V.2.0.0"_s);
  m_pressYes = false;
  TFMain window(upgradeSeams());
  waitStarted(window);
  EXPECT_EQ(m_shown.size(), 1u);
  EXPECT_TRUE(m_opened.empty());
  EXPECT_EQ(m_processEnds, 0);
  EXPECT_EQ(window.TC->currentWidget(), window.TI_Viewer);
}

TEST_F(Upgrade, OnlyANewerVersionShowsTheDialogUnlessTheCheckIsForced) {
  startService(encoded(u"r"_s));
  setString(u"version"_s, u"V.1.2.2"_s);
  // Pressing the other button keeps the forced checks below from ending the program, which the
  // last line relies on.
  m_pressYes = false;
  TFMain window(upgradeSeams());
  waitStarted(window);
  ASSERT_TRUE(m_shown.empty());

  // The three numbers weigh 10000, 100 and 1: V.1.1.102 gives 10000 + 100 + 102 = 10202, just as
  // V.1.2.2 gives 10000 + 200 + 2, so it is not newer. V.0.9.99 gives only 999.
  struct Case {
    QString version;
    bool shownAutomatically;
  } cases[] = {
      {u"V.1.2.3"_s, true},   {u"V.1.3.0"_s, true},        {u"V.2.0.0"_s, true}, {u"V.1.2.2"_s, false},
      {u"V.1.1.9"_s, false},  {u"V.1.1.102"_s, false}, // 10202, the same as V.1.2.2
      {u"V.0.9.99"_s, false}, {u"Vistrel.1.2.2"_s, false},
  };
  for (const Case &c : cases) {
    setString(u"version"_s, c.version);
    m_shown.clear();
    // A null sender is the automatic check, which shows only a newer version. Any other sender
    // forces the dialog.
    window.FAppConfig->TryUpgradeVersion(nullptr);
    waitUpgradeCheck(window);
    EXPECT_EQ(m_shown.size(), c.shownAutomatically ? 1u : 0u) << c.version.toStdString();
    m_shown.clear();
    window.FAppConfig->TryUpgradeVersion(window.FAppConfig); // the double-click's form
    waitUpgradeCheck(window);
    EXPECT_EQ(m_shown.size(), 1u) << c.version.toStdString();
  }
  EXPECT_EQ(m_processEnds, 0);
}

TEST_F(Upgrade, AVersionThatIsNotOfTheFormFailsWithoutADialog) {
  startService(encoded(u"r"_s));
  // Neither value has three numbers after a prefix, and the message quotes the empty text found
  // where a number was expected, not the version itself.
  for (const QString &version : {u"1.2.3"_s, u""_s}) {
    setString(u"version"_s, version);
    m_messages.clear();
    m_shown.clear();
    TFMain window(upgradeSeams());
    waitStarted(window);
    EXPECT_EQ(m_messages, QStringList{u"'' is not a valid integer value"_s}) << version.toStdString();
    // The start has already left the same message here; without clearing, the forced check would
    // be compared against both.
    m_messages.clear();
    window.FAppConfig->TryUpgradeVersion(window.FAppConfig); // the double-click shows it too
    waitUpgradeCheck(window);
    EXPECT_EQ(m_messages, QStringList{u"'' is not a valid integer value"_s}) << version.toStdString();
    EXPECT_TRUE(m_shown.empty());
  }
}

TEST_F(Upgrade, AServiceFailureIsShownAndTheStartGoesOn) {
  startService("{\"password\": \"" + kServicePassword.toUtf8() +
               "\", \"result\": false, \"status\": \"E3\", \"message\": \"Unknown application\"}");
  // Newer than the running version, so a missing dialog is due to the failure and not to the
  // comparison.
  setString(u"version"_s, u"V.9.0.0"_s);
  TFMain window(upgradeSeams());
  waitStarted(window);
  EXPECT_EQ(m_messages,
            QStringList{u"ERROR POST-> apiPelmarKeepAlive.ultima_versio:E3: Unknown application"_s});
  EXPECT_TRUE(m_shown.empty());
  EXPECT_EQ(window.TC->currentWidget(), window.TI_Viewer);
}

TEST_F(Upgrade, ABuildWithoutAnUpdateServiceSkipsTheCheckSilently) {
  startService(encoded(kRelease));
  setString(u"version"_s, u"V.9.0.0"_s);
  TAppSeams s = upgradeSeams();
  // An empty function stands for a build without the service. The automatic check at the start
  // passes over it, whereas the forced one throws to its caller, so the text is caught there and
  // not found in m_messages.
  s.upgrade.ultimaVersio = nullptr;
  TFMain window(s);
  waitStarted(window);
  EXPECT_TRUE(m_shown.empty());
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
  EXPECT_FALSE(requestLines().contains(u"POST /api/update-service/ultima_versio"_s));
  EXPECT_EQ(raised([&] { window.FAppConfig->TryUpgradeVersion(window.FAppConfig); }),
            u"This build has no update service"_s);
}

TEST_F(Upgrade, TheDialogTextIsDecodedFilteredAndFormatted) {
  struct Case {
    QString sent; // as the service sends it
    QString language;
    QString shown;
  } cases[] = {
      // An empty release text gives the default one.
      {u""_s, u""_s,
       u"Version V.1.3.0 is available for \"Vistrel - Biostar2\".\nDo you want to upgrade your license?"_s},
      {encoded(u"[CAT]a\n[ESP]b\nc\n[ENG]d"_s), u"ESP"_s, u"b\nc"_s},
      {encoded(u"[CAT]a\n[ESP]b\nc\n[ENG]d"_s), u""_s, u"c\nd"_s}, // no language: English
      {encoded(u"[ES]x\n[ESP]y"_s), u"ESP"_s, u"[ES]x\ny"_s},
      {u"l&#39;aplicaci%C3%B3+%%s+%25%25"_s, u"CAT"_s, u"l'aplicaci\u00f3 V.1.3.0 %"_s},
      // A bare "%s" is not URL encoding: the text is shown as it came, then formatted all the same.
      {u"Version+%s+is+out"_s, u"ENG"_s, u"Version+V.1.3.0+is+out"_s},
  };
  // In the fifth case "%%s" decodes to "%s" and is then filled with the version, while "%25%25"
  // decodes to "%%", which formatting reduces to one percent sign. The second and third cases
  // share one text: the unmarked line "c" appears in both, and only the marked lines follow the
  // language. "[ES]" is not one of the marks and stays in the text.
  for (const Case &c : cases) {
    startService(c.sent);
    setString(u"version"_s, u"V.1.3.0"_s);
    setString(u"language"_s, c.language);
    m_shown.clear();
    m_pressYes = false;
    TFMain window(upgradeSeams());
    waitStarted(window);
    ASSERT_EQ(m_shown.size(), 1u) << c.sent.toStdString() << " " << m_messages.join(u'\n').toStdString();
    EXPECT_EQ(m_shown.front().text, c.shown) << c.sent.toStdString();
  }
}

TEST_F(Upgrade, ATextThatAsksForUnsuitableArgumentsShowsNoDialog) {
  // Two arguments are supplied, both texts: the first sample asks for a third and the second for a
  // number.
  for (const QString &sent : {encoded(u"%s %s %s"_s), encoded(u"%d"_s)}) {
    startService(sent);
    setString(u"version"_s, u"V.1.3.0"_s);
    m_messages.clear();
    m_shown.clear();
    TFMain window(upgradeSeams());
    waitStarted(window);
    EXPECT_TRUE(m_shown.empty());
    ASSERT_EQ(m_messages.size(), 1) << sent.toStdString();
    EXPECT_TRUE(m_messages.front().startsWith(u"The text "_s)) << m_messages.front().toStdString();
    EXPECT_EQ(m_processEnds, 0);
  }
}

TEST_F(Upgrade, TheButtonsAnswerTheTextAndOnlyAnAcceptedOfferEnds) {
  const struct {
    QString release;
    QString yes; // empty: no accepting button
    QString cancel;
    bool opens;
    bool ends;
  } cases[] = {
      {u"No link here"_s, QString(), u"Close"_s, false, false},
      {u"Cut short: [https://downloads.example/get"_s, QString(), u"Close"_s, false, false},
      {u"Plain: [http://downloads.example/get]"_s, QString(), u"Close"_s, false, false},
      // A question without an address: "Yes" ends the program without opening anything, as always.
      {u"Upgrade now?"_s, u"Yes"_s, u"Cancel"_s, false, true},
      {u"Upgrade now? [https://downloads.example/get]"_s, u"Yes"_s, u"Cancel"_s, true, true},
  };
  // A complete https address in brackets or a question gives an accepting button; a cut or plain
  // http address does not. A question makes the labels "Yes" and "Cancel". With m_pressYes left
  // true, the accepting button is pressed wherever it exists, so "ends" follows "yes".
  for (const auto &c : cases) {
    SCOPED_TRACE(c.release.toStdString());
    startService(encoded(c.release));
    setString(u"version"_s, u"V.1.3.0"_s);
    m_opened.clear();
    m_shown.clear();
    // The count runs on through the whole test, so each round starts it again.
    m_processEnds = 0;
    TFMain window(upgradeSeams());
    waitStarted(window);
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].yesShown, !c.yes.isEmpty());
    if (!c.yes.isEmpty()) {
      EXPECT_EQ(m_shown[0].yes, c.yes);
    }
    EXPECT_EQ(m_shown[0].cancel, c.cancel);
    // The buttons' texts fit, side by side inside the dialog (or the one centred).
    const QRect bar(0, 0, 520, 34);
    EXPECT_TRUE(bar.contains(m_shown[0].cancelPlace));
    if (m_shown[0].yesShown) {
      EXPECT_TRUE(bar.contains(m_shown[0].yesPlace));
      EXPECT_LT(m_shown[0].yesPlace.right(), m_shown[0].cancelPlace.left());
    } else {
      // A lone button has its centre at 260, half of the dialog's 520, give or take one pixel of
      // rounding.
      EXPECT_LE(std::abs(m_shown[0].cancelPlace.center().x() - 520 / 2), 1);
    }
    EXPECT_EQ(m_opened.size(), c.opens ? 1u : 0u);
    EXPECT_EQ(m_processEnds, c.ends ? 1 : 0);
    if (!c.ends) {
      EXPECT_EQ(window.TC->currentWidget(), window.TI_Viewer); // the start went on
    }
  }
}

TEST_F(Upgrade, APageThatCannotBeOpenedIsToldWithItsAddressAndTheProgramGoesOn) {
  startService(encoded(kRelease));
  setString(u"version"_s, u"V.1.2.3"_s);
  m_openWorks = false; // no web browser answers
  TFMain window(upgradeSeams());
  waitStarted(window);
  ASSERT_EQ(m_shown.size(), 1u);
  // The opener was asked once and reported failure; the address is recorded all the same.
  EXPECT_EQ(m_opened.size(), 1u);
  EXPECT_EQ(m_processEnds, 0);
  ASSERT_EQ(m_messages.size(), 1);
  EXPECT_TRUE(m_messages[0].startsWith(u"The download page could not be opened"_s))
      << m_messages[0].toStdString();
  EXPECT_TRUE(m_messages[0].endsWith(u"\n\nhttps://downloads.example/vistrel?v=1.2.3"_s))
      << m_messages[0].toStdString();
  // The start went on as after "Cancel".
  EXPECT_EQ(window.TC->currentWidget(), window.TI_Viewer);
}

TEST_F(Upgrade, ACompanionServiceShowsItsPanelWhoseImageForcesTheCheck) {
  startService(encoded(u"r"_s));
  setString(u"version"_s, u"V.1.2.2"_s); // not newer: only the forced check shows it
  TAppSeams s = upgradeSeams();
  s.hasService = [] { return true; };
  m_pressYes = false;
  TFMain window(s);
  waitStarted(window);
  // A child counts as visible only while its window is shown, so the panel checks below depend on
  // this.
  window.show();
  TFAppConfig *config = window.FAppConfig;
  EXPECT_TRUE(m_shown.empty());

  ASSERT_EQ(window.TC->currentWidget(), window.TI_Viewer);
  window.imgConfigClick(); // the configuration page: the panel hides until the next good test
  EXPECT_FALSE(config->P_service->isVisible());
  config->E_bs2_password->setText(fixture::kPassword);
  config->btn_try_api_loginClick();
  // The click only starts the login test; the panel comes back when the test has succeeded.
  waitLoginTest(window);
  EXPECT_TRUE(config->P_service->isVisible());
  // This system has no service control manager: the refresh after the good test says so.
  EXPECT_EQ(control<QLineEdit>(config, u"E_Service_Status"_s)->text(), u"Not Exist"_s);
  EXPECT_EQ(control<QLineEdit>(config, u"E_Service"_s)->text(), u"Vistrel service not created."_s);
  EXPECT_EQ(control<QPushButton>(config, u"Btn_Service"_s)->text(), u"Create"_s);

  auto *image = control<TDoubleClickImage>(config, u"img_service"_s);
  ASSERT_NE(image, nullptr);
  QTest::mouseDClick(image, Qt::LeftButton);
  waitUpgradeCheck(window);
  // The offered version equals the running one, so this dialog can only come from the forced
  // check.
  EXPECT_EQ(m_shown.size(), 1u);
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(Upgrade, WithoutACompanionServiceThePanelStaysHiddenAndUntouched) {
  startService(encoded(u"r"_s));
  setString(u"version"_s, u"V.1.2.2"_s);
  TFMain window(upgradeSeams());
  waitStarted(window);
  window.show();
  window.imgConfigClick();
  window.FAppConfig->E_bs2_password->setText(fixture::kPassword);
  window.FAppConfig->btn_try_api_loginClick();
  waitLoginTest(window);
  // Proves that the login test succeeded, so the panel is hidden for want of a service and not
  // because the test failed.
  ASSERT_EQ(AppConfigProbe(*window.FAppConfig).connectionReadyMark(), 1);
  EXPECT_FALSE(window.FAppConfig->P_service->isVisible());
  // The refresh that writes "Not Exist" where there is a companion service has not touched the
  // field.
  EXPECT_EQ(control<QLineEdit>(window.FAppConfig, u"E_Service_Status"_s)->text(), u"---"_s);
}

} // namespace
