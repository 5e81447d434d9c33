#pragma once

class QWidget;

// The start-up children's one report: waits until the window is exposed (mapped on X), then prints
// "exposed" on standard output at once (the moment a start is timed to), then "shown <resident KiB>
// curl <0|1>" (whether libcurl is loaded yet), and half a second later "settled <resident KiB> curl
// <0|1>". With --smaps FILE it also copies /proc/self/smaps there at the settled report, for a
// per-library account of the resident memory. Returns the child's exit code.
int reportWhenShown(QWidget &window, int argc, char **argv);
