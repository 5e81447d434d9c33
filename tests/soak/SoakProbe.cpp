// The real program with a probe that reads what it shows, for scripts/soak. It writes one line per
// thing the operator sees, read from the widgets themselves: each frame the viewer shows (its three
// labels), each change of the link's state, and, when asked on standard input ("dump"), every row of
// the list the link indicator opens. "quit" closes the window as the operator would.
//   frame <ms since 1970>\t<name line>\t<group and time line>\t<device line>
//   state <state name>
//   row <list row>
//   message <text of a message box>
#include "app/bottombar/AppBottomPanel.h"
#include "app/bottombar/LinkStateIndicator.h"
#include "app/common/AppSeams.h"
#include "app/main/Main.h"
#include "app/main/MainProbe.h"
#include "app/main/MemoryPolicy.h"
#include "app/viewer/LinkController.h"
#include "app/viewercore/LinkSupervisor.h"
#include "net/AbortSwitch.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

void say(const QString &kind, const QString &text) {
  const QByteArray line = (kind + u' ' + QString(text).replace(u'\n', u' ') + u'\n').toUtf8();
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
  std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[]) {
  startup::returnLargeBlocksToTheSystem(); // as the program does
  QApplication application(argc, argv);
  TAppSeams seams = TAppSeams::system();
  seams.abortSwitch = std::make_shared<net::AbortSwitch>();
  // A message box would wait for a click that never comes: what it says is reported instead.
  seams.showMessage = [](QWidget *, const QString &text) { say(QStringLiteral("message"), text); };
  TFMain window(seams);
  const MainProbe probe(window);

  QObject::connect(&probe, &MainProbe::frameShown, &window, [&window] {
    say(QStringLiteral("frame"),
        QString::number(QDateTime::currentMSecsSinceEpoch()) + u'\t' + window.L_viewer_name->text() + u'\t' +
            window.L_viewer_group_and_event_time->text() + u'\t' + window.L_viewer_device_name->text());
  });

  std::optional<viewercore::LinkState> shownState;
  QTimer states;
  QObject::connect(&states, &QTimer::timeout, &window, [&] {
    if (!probe.linkController())
      return;
    const viewercore::LinkState state = probe.linkController()->driver().status().state;
    if (shownState != state) {
      shownState = state;
      say(QStringLiteral("state"), viewercore::linkStateName(state));
    }
  });
  states.start(200);

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QByteArray pending;
  QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
    char buffer[256];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
      input.setEnabled(false);
      window.close();
      return;
    }
    pending.append(buffer, got);
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
      const QByteArray command = pending.left(end).trimmed();
      pending.remove(0, end + 1);
      if (command == "dump") {
        LinkStateIndicator *dot = window.FAppBottomPanel->imgLinkState;
        dot->openMissedList();
        if (QListWidget *list = dot->missedList())
          for (int i = 0; i < list->count(); ++i)
            say(QStringLiteral("row"), list->item(i)->text());
        say(QStringLiteral("dumped"), QString());
      } else if (command == "quit") {
        window.close();
      }
    }
  });

  window.show();
  return QApplication::exec();
}
