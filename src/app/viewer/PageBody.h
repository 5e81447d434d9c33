#pragma once

class QWidget;

// A child that fills page, for the page's controls and their layout. The page itself has no layout:
// a control's new text lays out the body alone, and only a body whose minimum size changed tells
// the page (and so the tab widget, which repaints the whole window when it lays out).
QWidget *pageBody(QWidget *page);
