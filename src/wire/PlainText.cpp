#include "wire/PlainText.h"

#include <QChar>
#include <QStringDecoder>

namespace PlainText {

std::optional<QString> fromUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

bool isControl(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

namespace {

// Calls f(code point, its UTF-16 units) for each character of the text; half
// of a pair stands alone as what it is.
template <typename F>
void eachCharacter(QStringView text, F f) {
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        const qsizetype n = pair ? 2 : 1;
        f(c, text.sliced(i, n));
        i += n;
    }
}

} // namespace

bool holdsControl(QStringView text) {
    bool holds = false;
    eachCharacter(text, [&](char32_t c, QStringView) { holds = holds || isControl(c); });
    return holds;
}

QString blanked(QStringView text) {
    QString out;
    out.reserve(text.size());
    eachCharacter(text, [&](char32_t c, QStringView units) {
        if (isControl(c)) out += QLatin1Char(' ');
        else out += units;
    });
    return out;
}

QString stripped(QStringView text, QStringView kept) {
    QString out;
    out.reserve(text.size());
    eachCharacter(text, [&](char32_t c, QStringView units) {
        if (!isControl(c) || kept.contains(units)) out += units;
    });
    return out;
}

} // namespace PlainText
