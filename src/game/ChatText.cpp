/*
 * Cuts outgoing chat text to maxChars UTF-16 units and encodes it as UTF-8. Decoding refuses
 * bodies that are too long or are not UTF-8, and strips control characters.
 */
#include "game/ChatText.h"

#include "core/BrimholtError.h"
#include "wire/PlainText.h"


namespace ChatText {

QString limited(const QString& text) {
    if (text.size() <= maxChars) return text;
    QString cut = text.left(maxChars);
    // This keeps a surrogate pair from being split: text of 2001 units whose 2000th is a high
    // surrogate comes out as 1999 units.
    if (cut.back().isHighSurrogate()) cut.chop(1);
    return cut;
}

QByteArray encode(const QString& text) { return limited(text).toUtf8(); }

QString decode(const QByteArray& body) {
    // This is a cheap bound before decoding: maxChars units of a sender's text encode to at most
    // 6000 bytes, so anything over 8000 cannot come from a sender.
    if (body.size() > maxChars * 4) throw ReadError("a chat message longer than any sender writes");
    const std::optional<QString> text = PlainText::fromUtf8(body);
    if (!text) throw ReadError("a chat message that is not UTF-8");
    if (text->size() > maxChars) throw ReadError("a chat message longer than any sender writes");
    // Line breaks and tabs stay; other control characters show as nothing.
    return PlainText::stripped(*text, u"\n\r\t");
}

} // namespace ChatText
