/*
 * Turns one text field of a message into a checked value, or ends the read by throwing ReadError
 * through refuse. A codec first calls split to get exactly the fields it expects, then reads each
 * field with number or with one of the narrower readers built on it: count, unitID, zoneID and
 * dieFaces. The ...Text writers produce the text these readers take.
 */
#include "core/MessageFields.h"

#include "core/BrimholtError.h"

#include <cmath>

namespace MessageFields {

void refuse(const char* what, const std::string& why) {
    throw ReadError(std::string(what) + " from another player " + why + ".");
}

QList<QByteArray> split(const QByteArray& body, int count, const char* what) {
    // An empty body still gives one empty field, so a count of 1 passes here and the reader of
    // that field then refuses it.
    const QList<QByteArray> fields = body.split(',');
    if (fields.size() != count)
        refuse(what, "has " + std::to_string(fields.size()) + " fields in place of " + std::to_string(count));
    return fields;
}

int number(const QByteArray& field, const char* what) {
    const qsizetype first = field.startsWith('-') ? 1 : 0;
    const qsizetype digits = field.size() - first;
    // Nine digits at most keep n within int: 999999999 is the largest such number, while a tenth
    // digit could pass 2147483647.
    bool ok = digits >= 1 && digits <= 9;
    int n = 0;
    for (qsizetype i = first; ok && i < field.size(); ++i) {
        ok = field[i] >= '0' && field[i] <= '9';
        n = n * 10 + (field[i] - '0');
    }
    if (first) n = -n;
    // No leading zero and no "-0": the text the sender writes, and no other.
    if (!ok || QByteArray::number(n) != field)
        refuse(what, "holds \"" + field.left(20).toStdString() + "\" for a number");
    return n;
}

int count(const QByteArray& field, const char* what) {
    const int n = number(field, what);
    if (n < 0) refuse(what, "holds " + std::to_string(n) + " for a count");
    return n;
}

int unitID(const QByteArray& field, const char* what) {
    const int id = number(field, what);
    if (id < 1) refuse(what, "names unit " + std::to_string(id) + ", which no unit is");
    return id;
}

int zoneID(const QByteArray& field, const char* what) {
    const int id = number(field, what);
    if (id < 0) refuse(what, "names zone " + std::to_string(id) + ", which is not on the map");
    return id;
}

QVector<int> dieFaces(const QByteArray& field, int faceCount, const char* what) {
    QVector<int> faces;
    // Each piece between tildes is one face. An empty field is one empty piece, which number
    // refuses.
    for (const QByteArray& f : field.split('~')) {
        const int face = number(f, what);
        if (face < 0 || face >= faceCount) refuse(what, "carries a die face that no die has");
        faces.append(face);
    }
    return faces;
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

QByteArray dieFacesText(const QVector<int>& faces) {
    QList<QByteArray> parts;
    for (int face : faces) parts.append(QByteArray::number(face));
    return parts.join('~');
}

QByteArray fractionText(double value) { return QByteArray::number(value, 'g', 17); }

} // namespace MessageFields
