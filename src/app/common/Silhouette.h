#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// A neutral head and shoulders standing for a person without a photo, as large as fits `area`.
void drawSilhouette(QPainter &painter, const QRectF &area, const QColor &colour);
