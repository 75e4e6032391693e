#pragma once
#include <QDir>
#include <QString>

namespace Art {
// Writes FILE-units.png, FILE-pieces.png, FILE-misc.png and FILE-posters.png.
void writeContactSheets(const QDir& resources, const QString& file);
}
