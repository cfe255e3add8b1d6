#pragma once
// The application icon: a dark rounded square with a soft shadow and a white
// fountain-pen glyph, drawn on a 1024-unit canvas scaled to any pixel size.
// The shadow's offset (10 px down) and blur (24 px) are in output pixels at
// every size.

#include <QImage>
#include <QList>
#include <QString>

namespace kestrova::AppIcon {

struct Row {
    int pixels;
    QString setName; // the file is "icon_" + setName + ".png"
};
// The ten images of the icon set, in drawing order.
const QList<Row>& rows();

QImage draw(int pixels);

// Blurs an alpha image in place with a Gaussian of the given standard
// deviation in pixels (three box passes per axis).
void blurAlpha(QImage& alpha, double sigma);

// Writes every row into `folder` (made if missing). Returns the files that
// could not be written; the remaining rows are still written.
QStringList writeSet(const QString& folder);

} // namespace kestrova::AppIcon
