#pragma once
// The body of GM::chat: the text a user typed, as UTF-8, with no length field
// of its own. One codec: the sender cuts the text to the limit; the receiver
// refuses a body that is not UTF-8 or is longer than any sender writes.
#include <QByteArray>
#include <QString>

namespace ChatText {

// Characters of one chat message at most.
inline constexpr int maxChars = 2000;

// The text cut to the limit, at a character's boundary.
QString limited(const QString& text);
QByteArray encode(const QString& text);
// ReadError for a body no sender writes.
QString decode(const QByteArray& body);

} // namespace ChatText
