#include "core/UnitRecord.h"

#include "core/BrimholtError.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace UnitRecord {

QString number(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

QString number(int value) { return QString::number(value); }

QString flag(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

double readReal(const QString& field) {
    const QString text = field.trimmed();
    if (text.isEmpty()) return 0;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw ReadError("A unit record holds \"" + field.toStdString() + "\" where a number belongs.");
    return value;
}

int readInt(const QString& field) {
    const double value = std::trunc(readReal(field));
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw ReadError("A unit record holds a number too large to be read: " + field.toStdString());
    return static_cast<int>(value);
}

bool readFlag(const QString& field) { return field.trimmed() == QStringLiteral("True"); }

QString field(const QStringList& fields, int i) { return i < fields.size() ? fields.at(i) : QString(); }

Line split(const QString& line) {
    Line out;
    const qsizetype cut = line.indexOf(extraSeparator);
    if (cut < 0) {
        out.fields = line.split(fieldSeparator);
        return out;
    }
    out.fields = line.left(cut).split(fieldSeparator);
    const qsizetype start = cut + extraSeparator.size();
    const qsizetype next = line.indexOf(extraSeparator, start);
    out.extra = next < 0 ? line.mid(start) : line.mid(start, next - start);
    return out;
}

} // namespace UnitRecord
