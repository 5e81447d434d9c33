#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

// The built program as a child process, with the environment a test gives it.
class ProgramProcess {
public:
  explicit ProgramProcess(const QProcessEnvironment &environment) {
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(QStringLiteral(VISTREL_PROGRAM));
  }
  ~ProgramProcess() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished(30000);
    }
  }
  void start(const QStringList &arguments = {}) {
    m_process.setArguments(arguments);
    m_process.start();
  }
  // Runs the event loop (the test's own server answers there) until the program has ended.
  bool waitForEnd(int limitMs = 60000) {
    if (m_process.state() == QProcess::NotRunning)
      return true;
    QSignalSpy finished(&m_process, &QProcess::finished);
    return finished.wait(limitMs);
  }
  QProcess &process() { return m_process; }
  QString standardOutput() { return QString::fromLocal8Bit(m_process.readAllStandardOutput()); }
  QString standardError() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
  QProcess m_process;
};
