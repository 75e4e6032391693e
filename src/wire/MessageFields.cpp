/*
 * Reads and writes the comma-joined text fields of message bodies. Each reader turns a field into
 * a value or calls refuse, which throws a ReadError naming the message passed as `what`. number is
 * the base that count, unitID, zoneID and dieFaces build on: they keep its text rules and refusal
 * and add only a range check. The writers emit the forms the readers are built around: decimal
 * without a leading zero, "True" or "False", and '~' between die faces.
 */
#include "wire/MessageFields.h"

#include "wire/BrimholtError.h"

#include <cmath>

namespace MessageFields {

// With what "the chat" and why "says more than nothing", the refusal reads "the chat from another
// player says more than nothing.".
void refuse(const char* what, const std::string& why) {
    throw ReadError(std::string(what) + " from another player " + why + ".");
}

QList<QByteArray> split(const QByteArray& body, int count, const char* what) { return split(body, count, count, what); }

// QByteArray::split keeps empty fields, so "a,,b" is three fields and an empty body is one empty
// field.
std::optional<QList<QByteArray>> fields(const QByteArray& body, int least, int most) {
    QList<QByteArray> f = body.split(',');
    if (f.size() < least || f.size() > most) return std::nullopt;
    return f;
}

QList<QByteArray> split(const QByteArray& body, int least, int most, const char* what) {
    std::optional<QList<QByteArray>> f = fields(body, least, most);
    if (!f) {
        const std::string wanted = least == most ? std::to_string(least)
                                                 : std::to_string(least) + " to " + std::to_string(most);
        // The count reported is commas plus one, the same count split produces: "a,b" against 3
        // wanted reads "has 2 fields in place of 3".
        refuse(what, "has " + std::to_string(body.count(',') + 1) + " fields in place of " + wanted);
    }
    return *std::move(f);
}

bool isDigits(const QByteArray& text, int maxDigits) {
    // One number has one form: no leading zero.
    if (text.isEmpty() || text.size() > maxDigits || (text.size() > 1 && text[0] == '0')) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::optional<int> digits(const QByteArray& text, int maxDigits) {
    // Nine digits at most keeps the value below 10^9, inside an int, so the loop below cannot
    // overflow; a larger maxDigits is refused rather than read.
    if (maxDigits > 9 || !isDigits(text, maxDigits)) return std::nullopt;
    int n = 0;
    for (char c : text) n = n * 10 + (c - '0');
    return n;
}

int number(const QByteArray& field, const char* what) {
    const bool negative = field.startsWith('-');
    const QByteArray rest = negative ? field.mid(1) : field;
    // Example: "-12" leaves "12", which reads as 12 and is returned as -12. "+5", " 5" and
    // "1234567890" fail digits, so the range is -999999999 to 999999999.
    const std::optional<int> n = digits(rest, 9);
    // No "-0": the text the sender writes, and no other.
    if (!n || (negative && *n == 0)) refuse(what, "holds \"" + field.left(20).toStdString() + "\" for a number");
    return negative ? -*n : *n;
}

int count(const QByteArray& field, const char* what) {
    const int n = number(field, what);
    if (n < 0) refuse(what, "holds " + std::to_string(n) + " for a count");
    return n;
}

// Each comma-separated field must be a number; an empty body is one empty field and is refused, so
// the result holds at least one value.
QVector<int> numbers(const QByteArray& body, const char* what) {
    QVector<int> values;
    for (const QByteArray& field : body.split(',')) values.append(number(field, what));
    return values;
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
    // With faceCount 6, "0~5" gives {0, 5}, while "6" or "-1" is refused; an empty piece is
    // refused by number.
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
    // Only the exact words are taken: "true" or "1" is refused.
    if (field == "True") return true;
    if (field == "False") return false;
    refuse(what, "holds \"" + field.left(20).toStdString() + "\" for True or False");
}

void empty(const QByteArray& body, const char* what) {
    if (!body.isEmpty()) refuse(what, "says more than nothing");
}

QByteArray join(std::initializer_list<QByteArray> fields) {
    return join(QList<QByteArray>(fields));
}

QByteArray join(const QList<QByteArray>& fields) { return fields.join(','); }

QByteArray numberText(int value) { return QByteArray::number(value); }

QByteArray numbersText(const QVector<int>& values) {
    QList<QByteArray> parts;
    for (int v : values) parts.append(numberText(v));
    return join(parts);
}

QByteArray booleanText(bool value) { return value ? QByteArrayLiteral("True") : QByteArrayLiteral("False"); }

QByteArray dieFacesText(const QVector<int>& faces) {
    QList<QByteArray> parts;
    for (int face : faces) parts.append(numberText(face));
    return parts.join('~');
}

// Seventeen significant digits are enough for any double to read back as the same value.
QByteArray fractionText(double value) { return QByteArray::number(value, 'g', 17); }

} // namespace MessageFields
