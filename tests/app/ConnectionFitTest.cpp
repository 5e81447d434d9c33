// The connection section at several fonts: every field shows its content whole, never below the
// design's sizes, and the rows keep their order without overlapping.
#include "AppFixture.h"

#include <QApplication>
#include <QLayout>
#include <QStyle>
#include <QStyleOptionFrame>

using namespace Qt::StringLiterals;

namespace {

// The room an edit gives its text, read from the style's contents rectangle.
int textRoom(const QLineEdit *edit) {
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.rect = edit->rect();
  option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
  const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
  const QMargins margins = edit->textMargins();
  return contents.width() - margins.left() - margins.right() - 2 * 2; // the edit's inner margins
}

void expectShowsWhole(const QLineEdit *edit, const QString &text) {
  EXPECT_GE(textRoom(edit), QFontMetrics(edit->font()).horizontalAdvance(text))
      << edit->objectName().toStdString() << " cuts \"" << text.toStdString() << "\"";
}

// Widgets of one row, left to right: each ends before the next begins.
void expectInOrder(const std::vector<const QWidget *> &row) {
  for (std::size_t i = 1; i < row.size(); ++i)
    EXPECT_LE(row[i - 1]->geometry().right(), row[i]->geometry().left())
        << row[i - 1]->objectName().toStdString() << " overlaps " << row[i]->objectName().toStdString();
}

// Every field of config shows its content whole, not below the design's sizes, in the design's order.
void expectFitted(TFAppConfig &config) {
  QWidget *protocol = config.findChild<QWidget *>(u"R_http_https"_s);
  ASSERT_NE(protocol, nullptr);
  protocol->layout()->activate();

  // Five-digit ports, the longest address, both prompts.
  expectShowsWhole(config.E_bs2_api_port, u"43141"_s);
  expectShowsWhole(config.E_bs2_api_ta_port, u"65535"_s);
  expectShowsWhole(config.E_bs2_api_ip, u"255.255.255.255"_s);
  expectShowsWhole(config.E_bs2_userid, u"<Admin. 'Login Id'>"_s);
  expectShowsWhole(config.E_bs2_password, u"<Admin. - 'Password'>"_s);
  EXPECT_EQ(config.E_bs2_userid->placeholderText(), u"<Admin. 'Login Id'>"_s);
  EXPECT_EQ(config.E_bs2_password->placeholderText(), u"<Admin. - 'Password'>"_s);

  // Both radio captions whole, and "HTTPS" clear of its frame's right edge.
  EXPECT_GE(config.RB_http->width(), config.RB_http->sizeHint().width());
  EXPECT_GE(config.RB_https->width(), config.RB_https->sizeHint().width());
  EXPECT_LT(config.RB_https->x() + config.RB_https->sizeHint().width(), protocol->width() - 1);
  EXPECT_GE(config.btn_try_api_login->width(), config.btn_try_api_login->sizeHint().width());

  // Never below the design's sizes.
  EXPECT_GE(protocol->width(), 121);
  EXPECT_GE(config.RB_http->width(), 57);
  EXPECT_GE(config.E_bs2_api_ip->width(), 105);
  EXPECT_GE(config.E_bs2_api_port->width(), 40);
  EXPECT_GE(config.E_bs2_api_ta_port->width(), 40);
  EXPECT_GE(config.E_bs2_userid->width(), 97);
  EXPECT_GE(config.E_bs2_password->width(), 167);
  EXPECT_GE(config.btn_try_api_login->width(), 168);
  for (const QWidget *field :
       std::vector<const QWidget *>{config.E_bs2_api_ip, config.E_bs2_userid, config.btn_try_api_login})
    EXPECT_GE(field->height(), 22);

  // The arrangement: protocol, address ":" port "/" T&A port; login id, password, test button; the
  // eye button inside the password field at its right.
  QWidget *colon = config.findChild<QWidget *>(u"Label1"_s);
  expectInOrder({protocol, config.E_bs2_api_ip, colon, config.E_bs2_api_port, config.L_bs2_api_port_slash,
                 config.E_bs2_api_ta_port});
  expectInOrder({config.E_bs2_userid, config.E_bs2_password, config.btn_try_api_login});
  EXPECT_EQ(config.E_bs2_api_ip->y(), config.E_bs2_api_port->y());
  EXPECT_GT(config.E_bs2_userid->y(), config.E_bs2_api_ip->geometry().bottom());
  EXPECT_EQ(config.Btn_bs2_password->geometry().right(), config.E_bs2_password->width() - 3);
  EXPECT_GT(config.L_bs2_api_reason->y(), config.L_bs2_api_header->y());
  EXPECT_LE(config.L_bs2_api_reason->geometry().bottom(), config.findChild<QWidget *>(u"Label3"_s)->y());
  EXPECT_GT(config.LBI_bs2_api->height(), config.findChild<QWidget *>(u"Line1"_s)->y());
}

} // namespace

class ConnectionFit : public AppFixture, public testing::WithParamInterface<int> {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    m_font = QApplication::font();
    if (GetParam() > 0) {
      QFont font = m_font;
      font.setPointSize(GetParam());
      QApplication::setFont(font);
    }
  }
  void TearDown() override {
    QApplication::setFont(m_font);
    AppFixture::TearDown();
  }
  QFont m_font;
};

TEST_P(ConnectionFit, FieldsShowTheirContentWholeAndKeepTheArrangement) {
  TFAppConfig config(seams(), nullptr);
  config.resize(1200, 600);
  config.show();
  QApplication::processEvents();
  expectFitted(config);
}

TEST_P(ConnectionFit, ANewFontLaterFitsAgain) {
  TFAppConfig config(seams(), nullptr);
  config.resize(1200, 600);
  config.show();
  QApplication::processEvents();
  QFont larger = QApplication::font();
  larger.setPointSize(QApplication::font().pointSize() + 8);
  QApplication::setFont(larger);
  QApplication::processEvents();
  ASSERT_EQ(config.E_bs2_api_port->font().pointSize(), larger.pointSize());
  expectFitted(config);
}

// 0: the platform's font as the test starts; then larger ones.
INSTANTIATE_TEST_SUITE_P(Fonts, ConnectionFit, testing::Values(0, 12, 16, 20),
                         [](const testing::TestParamInfo<int> &info) {
                           return info.param ? "Point" + std::to_string(info.param) : std::string("Platform");
                         });
