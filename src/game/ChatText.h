#pragma once
// The body of GM::chat: the text a user typed, as UTF-8, with no length field
// of its own. One codec: the sender cuts the text to the limit; the receiver
// refuses a body that is not UTF-8 or is longer than any sender writes.
#include <QByteArray>
#include <QString>

namespace ChatText {

// Characters of one chat message at most.
inline constexpr int maxChars = 2000;
// Characters a chat window keeps of its transcript at most, its oldest
// entries dropped first: however fast anyone writes, the window holds no more.
// About 270 lines of 60 characters, more than a conversation scrolls back to.
inline constexpr int transcriptChars = 16000;
// Past the bound, the oldest entries go until no more than this is left: a
// cut at the start lays the whole transcript out again, too dear to make for
// every entry of a flood.
inline constexpr int transcriptCutToChars = transcriptChars * 3 / 4;

// The text cut to the limit, at a character's boundary.
QString limited(const QString& text);
QByteArray encode(const QString& text);
// ReadError for a body no sender writes.
QString decode(const QByteArray& body);

} // namespace ChatText
