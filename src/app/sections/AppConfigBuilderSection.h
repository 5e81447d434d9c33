#pragma once

#include <QString>

class QFrame;
class QWidget;

// The layout of a settings section item: the title on top, the line along the bottom, and between
// them either free space or one control that fills it.
namespace settings_section {

QString asciiUpper(const QString &text);
QFrame *create(QWidget *listBox, const QString &nom, const QString &descripcio, int h);
// Puts control between the title and the bottom line, filling the space.
void fill(QFrame *item, QWidget *control);
// Puts control just above the bottom line.
void addAtBottom(QFrame *item, QWidget *control);
QString folder();

} // namespace settings_section
