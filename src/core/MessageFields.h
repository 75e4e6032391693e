#pragma once
// Reading the fields of a short game-message body: text fields joined by
// commas, numbers in decimal, booleans as "True" or "False". Every read
// refuses what it cannot take whole with a ReadError that names the message.
#include <QByteArray>
#include <QList>
#include <string>

namespace MessageFields {

// The body's fields; exactly `count` of them, or a refusal.
QList<QByteArray> split(const QByteArray& body, int count, const char* what);
// A whole number written with the digits 0-9 alone (no sign, no spaces),
// at most nine of them.
int count(const QByteArray& field, const char* what);
// A finite number from 0 to 1, written as decimal text.
double fraction(const QByteArray& field, const char* what);
// "True" or "False".
bool boolean(const QByteArray& field, const char* what);
// The refusal itself: "<what> from another player <why>."
[[noreturn]] void refuse(const char* what, const std::string& why);

// The text a sender writes for them.
QByteArray booleanText(bool value);
QByteArray fractionText(double value);

} // namespace MessageFields
