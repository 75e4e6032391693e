#include "widgets/FontChanger.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHash>
#include <QThread>
#include <QWidget>

namespace AppFonts {

QString labelFont = QStringLiteral("System");
QString contentFont = QStringLiteral("Times");

QString familyFor(const QString& name) {
    if (name == QLatin1String("System")) return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    if (name == QLatin1String("Times")) return QStringLiteral("Liberation Serif");
    return name;
}

namespace {
// The fonts made on the GUI thread, by name and size: a font once drawn with
// keeps the face it was matched to, which a new one looks up again at every
// paint of every panel.
QHash<std::pair<QString, int>, QFont> made;
void letGo() { made.clear(); }
} // namespace

QFont font(const QString& name, int pixelSize) {
    const int size = std::max(1, pixelSize);
    const QCoreApplication* app = QCoreApplication::instance();
    const bool guiThread = app && QThread::currentThread() == app->thread();
    if (guiThread)
        if (const auto it = made.constFind(std::pair(name, size)); it != made.cend()) return *it;
    QFont result(familyFor(name));
    result.setPixelSize(size);
    if (guiThread) {
        // They go with the application, while the font system is still there.
        if (made.isEmpty()) qAddPostRoutine(letGo);
        made.insert(std::pair(name, size), result);
    }
    return result;
}

void applyFamily(QWidget* widget, const QString& name) {
    QFont changed = widget->font();
    changed.setFamily(familyFor(name));
    widget->setFont(changed);
}

} // namespace AppFonts
