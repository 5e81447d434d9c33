#pragma once

class QFrame;
class QString;
class QWidget;

// The thin dark-blue line under a section of the configuration page (dark blue at opacity 0.4,
// blended over the page). Painted from the palette: a style sheet would make a style-sheet engine
// for the page at every start.
QFrame *sectionLine(const QString &name, QWidget *parent);
