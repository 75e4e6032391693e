#pragma once
// Reading and writing the fields of a message body: text fields joined by
// commas, numbers in decimal, booleans as "True" or "False". Every codec of a
// game message and the wire's own frames read and write their fields here.
// Every read refuses what it cannot take whole with a ReadError that names
// the message.
//
// A number is read only as the sender writes one (QByteArray::number): an
// optional minus and one to nine digits, no leading zero, no "-0", no plus,
// blank, exponent or fraction.
#include <QByteArray>
#include <QList>
#include <QVector>
#include <initializer_list>
#include <optional>
#include <string>

namespace MessageFields {

// --- Reading.
// The splitter: the body's fields when there are from `least` up to `most`
// of them; none otherwise, for a reader that refuses in its own words.
std::optional<QList<QByteArray>> fields(const QByteArray& body, int least, int most);
// The body's fields; exactly `count` of them, or a refusal.
QList<QByteArray> split(const QByteArray& body, int count, const char* what);
// The body's fields, from `least` up to `most` of them, or a refusal.
QList<QByteArray> split(const QByteArray& body, int least, int most, const char* what);
// Plain digits, as the wire writes an id or a kind: 1 up to maxDigits
// (at most 9) of them, no sign, no leading zero. None for anything else.
std::optional<int> digits(const QByteArray& text, int maxDigits);
// Whether the text is such digits, up to any length.
bool isDigits(const QByteArray& text, int maxDigits);
// A whole number, signed.
int number(const QByteArray& field, const char* what);
// A whole number from 0 up.
int count(const QByteArray& field, const char* what);
// Whole numbers joined by commas, at least one.
QVector<int> numbers(const QByteArray& body, const char* what);
// A unit's ID (from 1 up) and a zone's ID (from 0 up); which unit or zone it
// names is the codec's to check against the game.
int unitID(const QByteArray& field, const char* what);
int zoneID(const QByteArray& field, const char* what);
// Die faces joined by '~', each a face index from 0 below faceCount; which
// faces a roll may rest on is the codec's to check.
QVector<int> dieFaces(const QByteArray& field, int faceCount, const char* what);
// A finite number from 0 to 1, written as decimal text.
double fraction(const QByteArray& field, const char* what);
// "True" or "False".
bool boolean(const QByteArray& field, const char* what);
// A body that must be empty.
void empty(const QByteArray& body, const char* what);
// The refusal itself: "<what> from another player <why>."
[[noreturn]] void refuse(const char* what, const std::string& why);

// --- Writing: the text a sender writes for them.
QByteArray join(std::initializer_list<QByteArray> fields);
QByteArray join(const QList<QByteArray>& fields);
QByteArray numberText(int value);
QByteArray numbersText(const QVector<int>& values);
QByteArray booleanText(bool value);
QByteArray dieFacesText(const QVector<int>& faces);
QByteArray fractionText(double value);

} // namespace MessageFields
