// A server with its own certificate, trusted from the configuration page by its pinned key.
#include "AppFixture.h"
#include "TestCertificates.h"

#include "app/bottombar/AppBottomPanel.h"
#include "app/common/TrustCertificateDialog.h"
#include "bs2api/BS2_API_Socket_D12.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString certificateFile(const char *name) {
  return QStringLiteral(VISTREL_TEST_CERTS "/") + QLatin1String(name);
}

bs2sim::TlsFiles tlsOf(const TestCertificate &c) {
  return {certificateFile(c.name) + u".pem"_s, certificateFile(c.name) + u".key"_s};
}

const QString kPinName = u"bs2-api-pinned-key"_s;
const QString kChanged = u"The server's certificate changed since it was trusted"_s;

QString rowValue(const std::vector<std::pair<QString, QString>> &rows, const QString &label) {
  for (const auto &[name, value] : rows)
    if (name == label)
      return value;
  ADD_FAILURE() << "no row " << label.toStdString();
  return {};
}

} // namespace

class CertificateTrustTest : public AppFixture {
protected:
  // Serves HTTPS with this certificate; a running server comes back on its port, the way a server
  // whose certificate was replaced does.
  void serve(const TestCertificate &c) {
    const quint16 port = m_sim ? m_sim->port() : 0;
    if (m_sim)
      m_sim->stop();
    else
      m_sim = std::make_unique<bs2sim::Simulator>(m_fixturePath);
    m_sim->start(tlsOf(c), port);
  }
  // The stored connection of the simulator (with this pin), and the window whose start-up test ran.
  std::unique_ptr<TFMain> windowOn(const char *pin = nullptr) {
    provisionGoodConnection();
    if (pin)
      setString(kPinName, QLatin1String(pin));
    return startWindow();
  }
  // The operator's test; the start-up test emptied the password field.
  void tryLogin(TFMain &window) {
    window.FAppConfig->E_bs2_password->setText(fixture::kPassword);
    QTest::mouseClick(window.FAppConfig->btn_try_api_login, Qt::LeftButton);
    waitLoginTest(window);
  }
  static QString clientPin(TFMain &window) { return AppConfigProbe(*window.FAppConfig).clientPin(); }
  static int readyMark(TFMain &window) { return AppConfigProbe(*window.FAppConfig).connectionReadyMark(); }
  void expectViewerShowsAPunch(TFMain &window) {
    ASSERT_EQ(window.TC->currentWidget(), window.TI_Viewer);
    ASSERT_TRUE(m_sim->waitFor([&] { return m_sim->startedFeeds() == 1; }, 10000));
    pushAndWait(window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
    EXPECT_EQ(window.L_viewer_name->text(), u"Anna Puig (Id. 7)"_s);
  }
};

TEST_F(CertificateTrustTest, WithoutAPinTheServerIsRefusedAndCancelStoresNothing) {
  serve(kSelfSigned);
  auto window = windowOn();
  // The start-up test fails as before and asks nothing: the window was not on the screen yet.
  EXPECT_EQ(readyMark(*window), 0);
  EXPECT_EQ(window->TC->currentWidget(), window->TI_config);
  EXPECT_TRUE(m_trustQuestions.empty());

  tryLogin(*window);
  ASSERT_EQ(m_trustQuestions.size(), 1u);
  const auto &asked = m_trustQuestions[0];
  EXPECT_FALSE(asked.question.startsWith(kChanged)) << asked.question.toStdString();
  EXPECT_TRUE(asked.question.contains(u"fingerprint"_s)) << asked.question.toStdString();
  EXPECT_EQ(rowValue(asked.rows, u"Subject"_s), u"CN=BioStar2"_s);
  EXPECT_EQ(rowValue(asked.rows, u"Issuer"_s), u"CN=BioStar2"_s);
  EXPECT_EQ(rowValue(asked.rows, u"Failed checks"_s), u"self-signed, host-name mismatch"_s);
  EXPECT_EQ(rowValue(asked.rows, u"SHA-256 fingerprint"_s), QLatin1String(kSelfSigned.fingerprint));

  // Cancel: everything as it was.
  EXPECT_EQ(readyMark(*window), 0);
  // The stored connection does not work for now: its link waits, slowly, for the operator.
  EXPECT_EQ(window->FAppConfig->L_bs2_api_header->text(), u"BIOSTAR2 API COMMUNICATION - RECONNECTING"_s);
  EXPECT_FALSE(window->FAppBottomPanel->Btn_AccesAplicacio->isEnabled());
  EXPECT_FALSE(hasValue(kPinName));
  EXPECT_TRUE(clientPin(*window).isEmpty());
  EXPECT_TRUE(m_sim->requests().isEmpty()); // nothing was ever sent to the untrusted server
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(CertificateTrustTest, TrustLogsInAndTheDevicesAndTheViewerWorkAlsoAfterARestart) {
  serve(kSelfSigned);
  auto window = windowOn();
  m_trustAnswer = true;
  tryLogin(*window);
  ASSERT_EQ(m_trustQuestions.size(), 1u);
  EXPECT_EQ(readyMark(*window), 1);
  EXPECT_TRUE(window->FAppBottomPanel->Btn_AccesAplicacio->isEnabled());
  EXPECT_EQ(getString(kPinName), QLatin1String(kSelfSigned.pin));
  // The test's login was the first request the server saw; the viewer's link follows it at once,
  // and the header with it.
  EXPECT_EQ(requestLines().value(0), u"POST /api/login"_s);
  EXPECT_EQ(window->FAppConfig->L_bs2_api_header->text(), u"BIOSTAR2 API COMMUNICATION - CONNECTING..."_s);
  waitViewerOpened(*window);
  EXPECT_EQ(window->FAppConfig->L_bs2_api_header->text(), u"BIOSTAR2 API COMMUNICATION"_s);

  // The device page lists the server's devices.
  QTest::mouseClick(window->FAppBottomPanel->imgSettings, Qt::LeftButton);
  ASSERT_EQ(window->TC->currentWidget(), window->TI_aplicacio);
  waitDevices(*window);
  EXPECT_EQ(window->SB_Devices->widget()->findChildren<QCheckBox *>().size(), m_sim->deviceIds().size());

  // The viewer's channel (wss) accepts the pinned server.
  window->VisualitzaViewer();
  waitViewerOpened(*window);
  expectViewerShowsAPunch(*window);

  // The next start trusts the stored pin at once and opens on the viewer.
  window.reset();
  m_sim->clearRequests();
  auto restarted = startWindow();
  EXPECT_EQ(readyMark(*restarted), 1);
  EXPECT_EQ(clientPin(*restarted), QLatin1String(kSelfSigned.pin));
  expectViewerShowsAPunch(*restarted);
  EXPECT_EQ(m_trustQuestions.size(), 1u);
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(CertificateTrustTest, AFailedTestAfterTrustPutsTheOldPinBackAndStoresNothing) {
  serve(kSelfSigned);
  auto window = windowOn();
  m_trustAnswer = true;
  window->FAppConfig->E_bs2_password->setText(u"wrong"_s);
  QTest::mouseClick(window->FAppConfig->btn_try_api_login, Qt::LeftButton);
  waitLoginTest(*window);
  EXPECT_EQ(m_trustQuestions.size(), 1u); // no second question for the same attempt
  EXPECT_EQ(readyMark(*window), 0);
  EXPECT_EQ(requestLines(), QStringList{u"POST /api/login"_s}); // the key was trusted for the test
  EXPECT_TRUE(clientPin(*window).isEmpty());
  EXPECT_FALSE(hasValue(kPinName));
}

TEST_F(CertificateTrustTest, AChangedKeyIsRefusedOnBothRoadsUntilTheNewOneIsTrusted) {
  serve(kSelfSigned);
  auto window = windowOn(kSelfSigned.pin);
  expectViewerShowsAPunch(*window);

  // The server comes back with another key.
  serve(kSelfSignedChanged);
  m_sim->clearRequests();
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_sim->openWebSockets() == 0; }, 10000));
  window->VisualitzaViewer();
  waitViewerOpened(*window);
  ASSERT_EQ(m_messages.size(), 1);
  EXPECT_TRUE(m_messages[0].startsWith(u"--> ERROR: TimerRefreshSocket: "_s + kChanged))
      << m_messages[0].toStdString();
  EXPECT_TRUE(m_messages[0].contains(QLatin1String(kSelfSignedChanged.fingerprint)));
  EXPECT_EQ(m_sim->openWebSockets(), 0);
  EXPECT_EQ(m_sim->startedFeeds(), 0);
  EXPECT_TRUE(m_sim->requests().isEmpty());

  // The configuration page's test is refused too; the question says the certificate changed.
  window->imgConfigClick();
  tryLogin(*window);
  EXPECT_EQ(readyMark(*window), 0);
  ASSERT_EQ(m_trustQuestions.size(), 1u);
  const QString question = m_trustQuestions[0].question;
  EXPECT_TRUE(question.startsWith(kChanged)) << question.toStdString();
  // Shown on the configuration page, it asks the question rather than sending the reader there.
  EXPECT_FALSE(question.contains(u"configuration page"_s)) << question.toStdString();
  EXPECT_TRUE(question.contains(u"Trust the new certificate only if"_s)) << question.toStdString();
  EXPECT_TRUE(question.contains(QLatin1String(kSelfSigned.pin))) << question.toStdString();
  EXPECT_TRUE(question.contains(QLatin1String(kSelfSignedChanged.pin))) << question.toStdString();
  EXPECT_EQ(rowValue(m_trustQuestions[0].rows, u"SHA-256 fingerprint"_s),
            QLatin1String(kSelfSignedChanged.fingerprint));
  EXPECT_EQ(getString(kPinName), QLatin1String(kSelfSigned.pin)); // Cancel: the old pin stays
  EXPECT_EQ(clientPin(*window), QLatin1String(kSelfSigned.pin));
  EXPECT_TRUE(m_sim->requests().isEmpty());

  // An administrator trusts the new certificate.
  m_trustAnswer = true;
  tryLogin(*window);
  EXPECT_EQ(readyMark(*window), 1);
  EXPECT_EQ(getString(kPinName), QLatin1String(kSelfSignedChanged.pin));
  window->VisualitzaViewer();
  waitViewerOpened(*window);
  expectViewerShowsAPunch(*window);
}

TEST_F(CertificateTrustTest, ACertificateTheCaFileVouchesForNeedsNoQuestionAndNoPin) {
  serve(kServer);
  setString(u"bs2-api-ca-file"_s, certificateFile("ca.pem"));
  auto window = windowOn();
  EXPECT_EQ(readyMark(*window), 1);
  expectViewerShowsAPunch(*window);
  window->imgConfigClick();
  tryLogin(*window);
  EXPECT_EQ(readyMark(*window), 1);
  EXPECT_TRUE(m_trustQuestions.empty());
  EXPECT_TRUE(getString(kPinName).isEmpty());
}

TEST_F(CertificateTrustTest, PlainHttpIsUnaffectedAndKeepsThePin) {
  startServer();
  auto window = windowOn(kSelfSigned.pin);
  EXPECT_EQ(readyMark(*window), 1);
  expectViewerShowsAPunch(*window);
  window->imgConfigClick();
  window->FAppConfig->E_bs2_password->setText(u"wrong"_s);
  QTest::mouseClick(window->FAppConfig->btn_try_api_login, Qt::LeftButton);
  waitLoginTest(*window);
  EXPECT_EQ(readyMark(*window), 0);
  EXPECT_TRUE(m_trustQuestions.empty()); // no certificate to ask about over HTTP
  tryLogin(*window);
  EXPECT_EQ(readyMark(*window), 1);
  EXPECT_EQ(getString(kPinName), QLatin1String(kSelfSigned.pin));
}

TEST_F(CertificateTrustTest, APinBelongsToOneServerAndGoesOnlyWhenAnotherServerTestsWell) {
  serve(kSelfSigned);
  auto window = windowOn(kSelfSigned.pin);
  ASSERT_EQ(readyMark(*window), 1);
  window->imgConfigClick();
  TFAppConfig *config = window->FAppConfig;

  // Another server with its own (other) certificate: tested without the old pin, so the question is
  // a first one, not a changed certificate; Cancel puts the old pin back.
  bs2sim::Simulator other(m_fixturePath);
  other.start(tlsOf(kSelfSignedChanged));
  config->E_bs2_api_port->setText(QString::number(other.port()));
  tryLogin(*window);
  EXPECT_EQ(readyMark(*window), 0);
  ASSERT_EQ(m_trustQuestions.size(), 1u);
  EXPECT_FALSE(m_trustQuestions[0].question.startsWith(kChanged))
      << m_trustQuestions[0].question.toStdString();
  EXPECT_EQ(clientPin(*window), QLatin1String(kSelfSigned.pin));
  EXPECT_EQ(getString(kPinName), QLatin1String(kSelfSigned.pin));

  // Back on the first server the old pin still works.
  config->E_bs2_api_port->setText(QString::number(m_sim->port()));
  tryLogin(*window);
  EXPECT_EQ(readyMark(*window), 1);
  EXPECT_EQ(getString(kPinName), QLatin1String(kSelfSigned.pin));

  // A server the CA file vouches for (the file is read at start-up): its good test drops the pin.
  other.stop();
  other.start(tlsOf(kServer), other.port());
  window.reset();
  setString(u"bs2-api-ca-file"_s, certificateFile("ca.pem"));
  window = startWindow();
  window->imgConfigClick();
  config = window->FAppConfig;
  config->E_bs2_api_port->setText(QString::number(other.port()));
  tryLogin(*window);
  EXPECT_EQ(readyMark(*window), 1);
  EXPECT_TRUE(clientPin(*window).isEmpty());
  EXPECT_TRUE(hasValue(kPinName));
  EXPECT_TRUE(getString(kPinName).isEmpty());
  EXPECT_EQ(getString(u"bs2-api-port"_s), QString::number(other.port()));
  EXPECT_EQ(m_trustQuestions.size(), 1u);
}

TEST_F(CertificateTrustTest, AStoredValueThatIsNotAPinIsShownNotUsedAndNotOverwritten) {
  startServer();
  auto window = windowOn("sha256//AAAA");
  ASSERT_EQ(m_messages.size(), 1);
  EXPECT_TRUE(m_messages[0].startsWith(kPinName + u": "_s)) << m_messages[0].toStdString();
  EXPECT_TRUE(m_messages[0].contains(u"sha256//AAAA"_s));
  EXPECT_TRUE(clientPin(*window).isEmpty());
  EXPECT_EQ(readyMark(*window), 1); // plain HTTP needs no pin
  EXPECT_EQ(getString(kPinName), u"sha256//AAAA"_s);
}

TEST_F(CertificateTrustTest, TheDialogShowsTheRowsAndOnlyItsTrustButtonTrusts) {
  const std::vector<std::pair<QString, QString>> rows{{u"Subject"_s, u"CN=BioStar2"_s},
                                                      {u"SHA-256 fingerprint"_s, u"AB:CD"_s}};
  enum Answer { ClickTrust, ClickCancel, PressEnter, PressEscape };
  for (const Answer answer : {ClickTrust, ClickCancel, PressEnter, PressEscape}) {
    SCOPED_TRACE(int(answer));
    TrustCertificateDialog dialog(u"Trust it?"_s, rows, nullptr);
    EXPECT_EQ(dialog.btnTrust->text(), u"Trust this server's certificate"_s);
    EXPECT_EQ(dialog.btnCancel->text(), u"Cancel"_s);
    QStringList shown;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
      shown.append(label->text());
    for (const QString &expected : {u"Trust it?"_s, u"Subject:"_s, u"CN=BioStar2"_s, u"AB:CD"_s})
      EXPECT_TRUE(shown.contains(expected)) << expected.toStdString();

    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    switch (answer) {
    case ClickTrust:
      QTest::mouseClick(dialog.btnTrust, Qt::LeftButton);
      break;
    case ClickCancel:
      QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
      break;
    case PressEnter:
      QTest::keyClick(&dialog, Qt::Key_Return);
      break;
    case PressEscape:
      QTest::keyClick(&dialog, Qt::Key_Escape);
      break;
    }
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(dialog.result(), answer == ClickTrust ? QDialog::Accepted : QDialog::Rejected);
  }
}

TEST(TrustCertificateDialog, TheFingerprintIsTwoFixedWidthLinesOfSixteenPairsWithACopyButton) {
  const QString fingerprint = QLatin1String(kSelfSigned.fingerprint);
  TrustCertificateDialog dialog(u"The server's certificate could not be verified."_s,
                                {{u"Subject"_s, u"CN=BioStar2"_s}, {u"SHA-256 fingerprint"_s, fingerprint}},
                                nullptr);
  ASSERT_NE(dialog.L_fingerprint, nullptr);
  const QStringList lines = dialog.L_fingerprint->text().split(u'\n');
  ASSERT_EQ(lines.size(), 2);
  for (const QString &line : lines)
    EXPECT_EQ(line.split(u':', Qt::SkipEmptyParts).size(), 16) << line.toStdString();
  EXPECT_EQ(lines.join(QString()), fingerprint);            // read one after the other: what openssl prints
  const QFontMetrics metrics(dialog.L_fingerprint->font()); // fixed width: the pairs line up
  EXPECT_EQ(metrics.horizontalAdvance(u"11"_s), metrics.horizontalAdvance(u"DB"_s));
  EXPECT_FALSE(dialog.L_fingerprint->wordWrap());

  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_GE(dialog.L_fingerprint->width(), dialog.L_fingerprint->sizeHint().width()); // not cut
  QTest::mouseClick(dialog.btnCopyFingerprint, Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), fingerprint);
  EXPECT_TRUE(dialog.isVisible()); // copying answers nothing
  EXPECT_TRUE(dialog.btnCancel->isDefault());
  // Only the buttons are Tab stops: the selectable texts are not.
  EXPECT_FALSE(dialog.L_fingerprint->focusPolicy() & Qt::TabFocus);
}
