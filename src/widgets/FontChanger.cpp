#include "widgets/FontChanger.h"

#include <QFontDatabase>
#include <QWidget>

namespace AppFonts {

QString labelFont = QStringLiteral("System");
QString contentFont = QStringLiteral("Times");

QString familyFor(const QString& name) {
    if (name == QLatin1String("System")) return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    if (name == QLatin1String("Times")) return QStringLiteral("Liberation Serif");
    return name;
}

QFont font(const QString& name, int pixelSize) {
    QFont result(familyFor(name));
    result.setPixelSize(std::max(1, pixelSize));
    return result;
}

void applyFamily(QWidget* widget, const QString& name) {
    QFont changed = widget->font();
    changed.setFamily(familyFor(name));
    widget->setFont(changed);
}

} // namespace AppFonts
