#include "game/ChatText.h"

#include "core/BrimholtError.h"

#include <QStringDecoder>

namespace ChatText {

QString limited(const QString& text) {
    if (text.size() <= maxChars) return text;
    QString cut = text.left(maxChars);
    if (cut.back().isHighSurrogate()) cut.chop(1);
    return cut;
}

QByteArray encode(const QString& text) { return limited(text).toUtf8(); }

QString decode(const QByteArray& body) {
    if (body.size() > maxChars * 4) throw ReadError("a chat message longer than any sender writes");
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError()) throw ReadError("a chat message that is not UTF-8");
    if (text.size() > maxChars) throw ReadError("a chat message longer than any sender writes");
    // Line breaks and tabs stay; other control characters show as nothing.
    QString shown;
    shown.reserve(text.size());
    for (QChar c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c.category() != QChar::Other_Control)
            shown.append(c);
    return shown;
}

} // namespace ChatText
