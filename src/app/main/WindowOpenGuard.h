#pragma once

#include <QtGlobal>

namespace startup {

// While the application object is made: a platform that cannot open (a display that does not
// answer, a missing plug-in) ends the program with one line and exit code 1, instead of Qt's abort
// and its advice to reinstall. The platform's messages meanwhile are held back: the first one is
// the reason in that line; once the object stands, they go on to the usual output.
class WindowOpenGuard {
public:
  WindowOpenGuard();
  ~WindowOpenGuard(); // the usual handling from then on, held-back messages first
  WindowOpenGuard(const WindowOpenGuard &) = delete;
  WindowOpenGuard &operator=(const WindowOpenGuard &) = delete;

private:
  QtMessageHandler m_previous;
};

} // namespace startup
