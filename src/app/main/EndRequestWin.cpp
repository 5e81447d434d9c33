#include "app/main/EndRequest.h"

// A Windows session's end reaches the program as the window system's end-session messages, which Qt
// turns into the application's quit; a GUI program has no console signals to watch.
void startup::whenAskedToEnd(std::function<void()>) {}
