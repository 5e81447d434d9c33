#pragma once

#include <QString>

#include <functional>

class QWidget;

using ShowMessage = std::function<void(QWidget *parent, const QString &text)>;

// A message box shown while another one is open would stack on it: results of the server worker
// keep arriving while a box waits for its OK. The returned function shows one box at a time; a
// message asked for meanwhile waits its turn, in order.
ShowMessage oneMessageAtATime(ShowMessage show);
