#include "core/MessageFields.h"

#include "core/BrimholtError.h"

#include <cmath>

namespace MessageFields {

void refuse(const char* what, const std::string& why) {
    throw ReadError(std::string(what) + " from another player " + why + ".");
}

QList<QByteArray> split(const QByteArray& body, int count, const char* what) {
    const QList<QByteArray> fields = body.split(',');
    if (fields.size() != count)
        refuse(what, "has " + std::to_string(fields.size()) + " fields in place of " + std::to_string(count));
    return fields;
}

int count(const QByteArray& field, const char* what) {
    if (field.isEmpty() || field.size() > 9) refuse(what, "holds \"" + field.left(20).toStdString() + "\" for a number");
    int n = 0;
    for (char c : field) {
        if (c < '0' || c > '9') refuse(what, "holds \"" + field.left(20).toStdString() + "\" for a number");
        n = n * 10 + (c - '0');
    }
    return n;
}

double fraction(const QByteArray& field, const char* what) {
    bool ok = false;
    const double f = field.toDouble(&ok);
    // Spaces, signs of infinity and "nan" are refused with the rest.
    if (!ok || field.trimmed() != field || !std::isfinite(f) || f < 0 || f > 1)
        refuse(what, "holds \"" + field.left(20).toStdString() + "\" for a place on the map");
    return f;
}

bool boolean(const QByteArray& field, const char* what) {
    if (field == "True") return true;
    if (field == "False") return false;
    refuse(what, "holds \"" + field.left(20).toStdString() + "\" for True or False");
}

QByteArray booleanText(bool value) { return value ? QByteArrayLiteral("True") : QByteArrayLiteral("False"); }

QByteArray fractionText(double value) { return QByteArray::number(value, 'g', 17); }

} // namespace MessageFields
