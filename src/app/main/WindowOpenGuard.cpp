#include "app/main/WindowOpenGuard.h"

#include "app/main/ConsoleOutput.h"

#include <QList>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

struct HeldMessage {
  QtMsgType type;
  QString category, text;
};

// One guard at a time, while the application object is made on the main thread.
QtMessageHandler previousHandler = nullptr;
QList<HeldMessage> *held = nullptr;

bool fromThePlatform(const char *category) { return category && std::strncmp(category, "qt.qpa.", 7) == 0; }

void handle(QtMsgType type, const QMessageLogContext &context, const QString &text) {
  if (type == QtFatalMsg) {
    QString reason = text.section(u'\n', 0, 0);
    for (const HeldMessage &message : std::as_const(*held)) {
      if (message.type != QtDebugMsg && message.type != QtInfoMsg) {
        reason = message.text;
        break;
      }
    }
    startup::useStartingConsole();
    const QString line = u"vistrel: cannot open the window: "_s + reason + u'\n';
    startup::writeStandardError(line.toUtf8().toStdString());
    std::_Exit(1); // Qt would abort next; nothing is running yet that needs ending
  }
  if (fromThePlatform(context.category)) {
    held->append({type, QString::fromUtf8(context.category), text});
    return;
  }
  previousHandler(type, context, text);
}

} // namespace

namespace startup {

WindowOpenGuard::WindowOpenGuard() {
  held = new QList<HeldMessage>;
  m_previous = qInstallMessageHandler(handle);
  previousHandler = m_previous;
}

WindowOpenGuard::~WindowOpenGuard() {
  qInstallMessageHandler(m_previous);
  const QList<HeldMessage> messages = std::exchange(*held, {});
  delete std::exchange(held, nullptr);
  for (const HeldMessage &message : messages) {
    const QByteArray category = message.category.toUtf8();
    const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
    m_previous(message.type, context, message.text);
  }
}

} // namespace startup
