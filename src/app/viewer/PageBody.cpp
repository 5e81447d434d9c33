#include "app/viewer/PageBody.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QWidget>

namespace {

class BodyFit : public QObject {
public:
  BodyFit(QWidget *page, QWidget *body) : QObject(body), m_page(page), m_body(body) {
    page->installEventFilter(this);
  }

  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched != m_page)
      return false;
    if (event->type() == QEvent::Resize) {
      m_body->setGeometry(m_page->rect());
    } else if (event->type() == QEvent::LayoutRequest) {
      // The body's layout changed: the page keeps its minimum, as if the layout were its own.
      const QSize minimum = m_body->minimumSizeHint();
      if (m_page->minimumSize() != minimum)
        m_page->setMinimumSize(minimum);
    }
    return false;
  }

private:
  QWidget *m_page;
  QWidget *m_body;
};

} // namespace

QWidget *pageBody(QWidget *page) {
  auto *body = new QWidget(page);
  body->setGeometry(page->rect());
  new BodyFit(page, body);
  // The page's minimum follows once the body has its layout.
  QCoreApplication::postEvent(page, new QEvent(QEvent::LayoutRequest));
  return body;
}
