#include "core/UnitRecord.h"

#include "core/StandardGlobals.h"

#include "core/BrimholtError.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>

namespace UnitRecord {

QString number(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

QString number(int value) { return QString::number(value); }

QString flag(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

bool toNumber(QStringView text, double& value) {
    text = text.trimmed();
    // The plain digits of the data files take the fast road; anything else
    // (a sign, an exponent Qt spells its own way) goes through Qt.
    char buf[40];
    if (!text.isEmpty() && text.size() < qsizetype(sizeof buf)) {
        bool plain = true;
        for (qsizetype i = 0; i < text.size() && plain; ++i) {
            const char16_t c = text[i].unicode();
            plain = c < 128;
            buf[i] = char(c);
        }
        if (plain) {
            const char* end = buf + text.size();
            const auto [stop, error] = std::from_chars(buf, end, value);
            if (error == std::errc() && stop == end) return std::isfinite(value);
        }
    }
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

double readReal(const QString& field) {
    if (field.trimmed().isEmpty()) return 0;
    double value = 0;
    if (!toNumber(field, value))
        throw ReadError("A unit record holds \"" + StandardGlobals::printableExcerpt(field).toStdString() +
                        "\" where a number belongs.");
    return value;
}

int readInt(const QString& field) {
    const double value = std::trunc(readReal(field));
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw ReadError("A unit record holds a number too large to be read: " +
                        StandardGlobals::printableExcerpt(field).toStdString());
    return static_cast<int>(value);
}

bool readFlag(const QString& field) {
    const QString f = field.trimmed();
    if (f.isEmpty() || f == QStringLiteral("False")) return false;
    if (f == QStringLiteral("True")) return true;
    // Anything else is a damaged record, a cut "False" among them.
    throw ReadError("A unit record holds \"" + StandardGlobals::printableExcerpt(field).toStdString() +
                    "\" where True or False belongs.");
}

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
