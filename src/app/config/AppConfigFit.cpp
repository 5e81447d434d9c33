// TFAppConfig, connection section: the reason line of the login test and the sizes that fit the
// font. The design's positions and sizes are the least; a field grows to show its content whole and
// pushes what follows it in its row by as much, so the arrangement stays.
#include "app/config/AppConfig.h"

#include "app/common/ElidedLabel.h"
#include "app/viewercore/LoginFailure.h"
#include "core/Exception.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb kReasonRed = 0xFFFF0000;  // the header's red
constexpr QRgb kReasonGrey = 0xFF606060; // a cancelled test, and the library's words
constexpr int kPasswordButtonWidth = 40;
constexpr int kPasswordButtonMargin = 2;

// The width an edit needs to show text whole, frame and margins included.
int editWidthFor(const QLineEdit *edit, const QString &text) {
  const QFontMetrics metrics(edit->font());
  const QMargins margins = edit->textMargins();
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.lineWidth =
      edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
  // 2 + 2: the edit's own inner margin on each side; +1 for the cursor after the last character.
  const QSize contents(metrics.horizontalAdvance(text) + 2 + 2 + 1 + margins.left() + margins.right(),
                       metrics.height() + margins.top() + margins.bottom());
  return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, edit).width();
}

int editHeight(const QLineEdit *edit) { return edit->sizeHint().height(); }

} // namespace

void TFAppConfig::buildLoginReason() {
  const auto line = [this](const QString &name, QRgb colour) {
    auto *label = new ElidedLabel(QString(), LBI_bs2_api);
    label->setObjectName(name);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    label->setPalette(palette);
    return label;
  };
  L_bs2_api_reason = line(u"L_bs2_api_reason"_s, kReasonRed);
  L_bs2_api_detail = line(u"L_bs2_api_detail"_s, kReasonGrey);
  // Esc on the page ends a running test, as its Cancel button does.
  auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &TFAppConfig::cancelLoginTest,
                               Qt::WidgetWithChildrenShortcut);
  escape->setObjectName(u"escCancelLoginTest"_s);
}

void TFAppConfig::showLoginReason(const LoginFailure &reason) {
  QPalette palette = L_bs2_api_reason->palette();
  palette.setColor(QPalette::WindowText,
                   QColor::fromRgba(reason.kind == LoginFailureKind::Cancelled ? kReasonGrey : kReasonRed));
  L_bs2_api_reason->setPalette(palette);
  // Cut with "…" when the page is narrower; the tooltip then holds the whole line.
  L_bs2_api_reason->setText(reason.text);
  L_bs2_api_detail->setText(reason.detail);
}

void TFAppConfig::clearLoginReason() {
  L_bs2_api_reason->clear();
  L_bs2_api_detail->clear();
}

int TFAppConfig::connectionSectionWidth() const { return btn_cancel_api_login->geometry().right() + 1 + 16; }

bool TFAppConfig::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && L_bs2_api_reason)
    fitReasonWidth();
  return QFrame::eventFilter(watched, event);
}

void TFAppConfig::fitReasonWidth() {
  // The lines span the visible part of the page, which a narrow window scrolls.
  const int width = std::max(1, m_scroll->viewport()->width() - 16 - 4);
  for (QWidget *line : {static_cast<QWidget *>(L_bs2_api_header), static_cast<QWidget *>(L_bs2_api_reason),
                        static_cast<QWidget *>(L_bs2_api_detail)})
    line->resize(width, line->height());
}

void TFAppConfig::changeEvent(QEvent *event) {
  QFrame::changeEvent(event);
  // The children have their new font by the time their parent hears of it.
  if (event->type() == QEvent::FontChange && L_bs2_api_reason)
    fitConnectionSection();
}

void TFAppConfig::fitConnectionSection() {
  QWidget *item = LBI_bs2_api;
  auto child = [item](const char *name) { return item->findChild<QWidget *>(QString::fromLatin1(name)); };
  QWidget *protocol = child("R_http_https");
  QWidget *protocolLabel = child("Label3");
  QWidget *ipLabel = child("L_bs2_api_url");
  QWidget *colon = child("Label1");
  QWidget *portLabel = child("Label2");
  QWidget *userLabel = child("L_bs2_userid");
  QWidget *passwordLabel = child("L_bs2_password");
  QWidget *line = child("Line1");
  for (QWidget *label : {protocolLabel, ipLabel, portLabel, static_cast<QWidget *>(L_bs2_api_ta_port),
                         userLabel, passwordLabel})
    label->adjustSize();

  // Heights: the design's rows, grown when the font needs more.
  const int labelHeight = std::max(18, protocolLabel->sizeHint().height());
  const int fieldHeight = std::max(
      {22, editHeight(E_bs2_api_ip), RB_https->sizeHint().height(), btn_try_api_login->sizeHint().height()});
  const int reasonHeight = L_bs2_api_reason->fontMetrics().height() + 2;
  const int labels1 = 22 + 2 * reasonHeight;
  const int fields1 = labels1 + labelHeight;
  const int labels2 = fields1 + fieldHeight + 4;
  const int fields2 = labels2 + labelHeight;
  const int bottom = fields2 + fieldHeight + 14;
  L_bs2_api_reason->setGeometry(16, 22, L_bs2_api_reason->width(), reasonHeight);
  L_bs2_api_detail->setGeometry(16, 22 + reasonHeight, L_bs2_api_detail->width(), reasonHeight);
  fitReasonWidth();

  // Row 1: protocol, address ":" port "/" T&A port.
  const int httpWidth = std::max(57, RB_http->sizeHint().width());
  RB_http->setFixedWidth(httpWidth);
  const int httpsWidth = RB_https->sizeHint().width() + 4; // clear of the frame's right edge
  const int protocolWidth = std::max(121, 2 + httpWidth + httpsWidth);
  protocol->setGeometry(16, fields1, protocolWidth, fieldHeight);
  protocolLabel->move(18, labels1);

  const int ipX = 16 + protocolWidth + 15;
  const int ipWidth = std::max(105, editWidthFor(E_bs2_api_ip, u"255.255.255.255"_s));
  E_bs2_api_ip->setGeometry(ipX, fields1, ipWidth, fieldHeight);
  ipLabel->move(ipX, labels1);
  const int colonX = ipX + ipWidth;
  colon->setGeometry(colonX, fields1 + 2, 8, colon->height());
  const int portX = colonX + 8;
  const int portWidth = std::max(40, editWidthFor(E_bs2_api_port, u"65535"_s));
  E_bs2_api_port->setGeometry(portX, fields1, portWidth, fieldHeight);
  portLabel->move(portX - 1, labels1);
  const int slashX = portX + portWidth;
  L_bs2_api_port_slash->setGeometry(slashX, fields1 + 2, 8, L_bs2_api_port_slash->height());
  const int taX = slashX + 8;
  const int taWidth = std::max(40, editWidthFor(E_bs2_api_ta_port, u"65535"_s));
  E_bs2_api_ta_port->setGeometry(taX, fields1, taWidth, fieldHeight);
  L_bs2_api_ta_port->move(taX, labels1);

  // Row 2: login id, password (with its button), the test button.
  const int userWidth = std::max(97, editWidthFor(E_bs2_userid, E_bs2_userid->placeholderText()));
  E_bs2_userid->setGeometry(16, fields2, userWidth, fieldHeight);
  userLabel->move(16, labels2);
  const int passwordX = 16 + userWidth + 8;
  const int passwordWidth = std::max(167, editWidthFor(E_bs2_password, E_bs2_password->placeholderText()));
  E_bs2_password->setGeometry(passwordX, fields2, passwordWidth, fieldHeight);
  Btn_bs2_password->setGeometry(passwordWidth - kPasswordButtonWidth - kPasswordButtonMargin, 0,
                                kPasswordButtonWidth, fieldHeight);
  passwordLabel->move(passwordX, labels2);
  const int buttonX = passwordX + passwordWidth + 8;
  const int buttonWidth = std::max(168, btn_try_api_login->sizeHint().width());
  btn_try_api_login->setGeometry(buttonX, fields2, buttonWidth, fieldHeight);
  const int cancelWidth = std::max(60, btn_cancel_api_login->sizeHint().width());
  btn_cancel_api_login->setGeometry(buttonX + buttonWidth + 8, fields2, cancelWidth, fieldHeight);

  line->setGeometry(0, bottom, 2000, 1);
  LBI_bs2_api->setFixedHeight(bottom + 1);
  // A narrower page scrolls rather than cutting the row off.
  LBI_bs2_api->setMinimumWidth(connectionSectionWidth());
}
