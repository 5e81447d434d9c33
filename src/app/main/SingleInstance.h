#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace startup {

// One copy of the program per user session. The first start holds a lock file and listens on a
// local socket; a later start finds the lock held, asks the first through the socket to come to
// the front and ends. A lock left by a killed process is taken over.
class SingleInstance : public QObject {
  Q_OBJECT
public:
  struct Paths {
    QString lockFile;
    QString serverName; // a socket path on Unix, a pipe name on Windows
  };
  // In the session folder of the current user.
  static Paths sessionPaths();

  enum class Outcome {
    First,       // this is the one copy: it listens for later starts
    HandedOver,  // another copy runs and has answered that it comes to the front
    Unanswered,  // another copy runs and got the request, but has not answered (busy)
    NoServer,    // another copy holds the lock but takes no requests
    Unavailable, // the lock cannot be made (no session folder): nothing is guarded
  };

  explicit SingleInstance(Paths paths, QObject *parent = nullptr);
  ~SingleInstance() override;

  // answerWait bounds how long a later start waits for the running copy.
  Outcome start(std::chrono::milliseconds answerWait = std::chrono::seconds(10));
  // Why start() did not answer First, for the user.
  QString errorString() const { return m_error; }

Q_SIGNALS:
  // A later start asked this copy to come to the front. A request that came while nothing was
  // connected (the window was still being made) is delivered to the first connection.
  void raiseRequested();

protected:
  void connectNotify(const QMetaMethod &signal) override;

private:
  bool listen();
  Outcome handOver(std::chrono::milliseconds answerWait);
  void onNewConnection();

  Paths m_paths;
  QLockFile m_lock;
  QLocalServer m_server;
  QString m_error;
  bool m_pendingRaise = false;
};

// The program's use of start(): the exit code when this start has to end because another copy
// runs (0 when it was asked to come to the front, 1 when it takes no requests), nothing when
// this start goes on. A guard that cannot be made lets the program run unguarded (with a note
// on the error output) rather than not at all.
std::optional<int> claimOrHandOver(SingleInstance &instance,
                                   std::chrono::milliseconds answerWait = std::chrono::seconds(10));

} // namespace startup
