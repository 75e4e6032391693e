#pragma once
// Reading the fields of a short game-message body: text fields joined by
// commas, numbers in decimal, booleans as "True" or "False". Every read
// refuses what it cannot take whole with a ReadError that names the message.
//
// A number is read only as the sender writes one (QByteArray::number): an
// optional minus and one to nine digits, no leading zero, no "-0", no plus,
// blank, exponent or fraction.
#include <QByteArray>
#include <QList>
#include <QVector>
#include <string>

namespace MessageFields {

// The body's fields; exactly `count` of them, or a refusal.
QList<QByteArray> split(const QByteArray& body, int count, const char* what);
// A whole number, signed.
int number(const QByteArray& field, const char* what);
// A whole number from 0 up.
int count(const QByteArray& field, const char* what);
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
// The refusal itself: "<what> from another player <why>."
[[noreturn]] void refuse(const char* what, const std::string& why);

// The text a sender writes for them.
QByteArray booleanText(bool value);
QByteArray dieFacesText(const QVector<int>& faces);
QByteArray fractionText(double value);

} // namespace MessageFields
