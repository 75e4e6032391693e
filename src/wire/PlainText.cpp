/*
 * Decides which characters of received text count as control characters, and blanks, strips or
 * escapes them. Every filter walks the text through eachCharacter, which joins a surrogate pair
 * into one code point, so a character above U+FFFF is judged and replaced once. isControl is the
 * default test. forLog works on raw bytes instead, decoding UTF-8 itself with utf8At, so that
 * bytes no decoder accepts still appear, escaped, in the log line.
 */
#include "wire/PlainText.h"

#include <QChar>
#include <QStringDecoder>
#include <algorithm>
#include <utility>

namespace PlainText {

std::optional<QString> fromUtf8(QByteArrayView bytes) {
    // ConvertInitialBom keeps a leading byte-order mark as U+FEFF in the text, where a control
    // check can see it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

bool isControl(char32_t c) {
    // Four Unicode categories count: Cc covers the C0 range, DEL and U+0080 to U+009F; Cf covers
    // the invisible format characters; Zl and Zp are the two separators.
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
        // A high surrogate is paired only when a low one follows; otherwise each half goes to f
        // under its own unit value.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        const qsizetype n = pair ? 2 : 1;
        f(c, text.sliced(i, n));
        i += n;
    }
}

} // namespace

bool holdsControl(QStringView text) { return holds(text, isControl); }

bool holds(QStringView text, bool (*is)(char32_t)) {
    bool found = false;
    eachCharacter(text, [&](char32_t c, QStringView) { found = found || is(c); });
    return found;
}

QString blanked(QStringView text, bool (*is)(char32_t)) {
    QString out;
    out.reserve(text.size());
    eachCharacter(text, [&](char32_t c, QStringView units) {
        if (is(c)) out += QLatin1Char(' ');
        else out += units;
    });
    return out;
}

QString stripped(QStringView text, QStringView kept) {
    QString out;
    out.reserve(text.size());
    eachCharacter(text, [&](char32_t c, QStringView units) {
        // kept is searched for the character's own units, so with kept "\n\t" line feeds and tabs
        // stay while a CR is dropped.
        if (!isControl(c) || kept.contains(units)) out += units;
    });
    return out;
}

namespace {

// The character whose UTF-8 starts at `at`, and its length; a length of 0
// where the bytes there are no UTF-8 (a stray byte, a sequence cut short, an
// overlong form, a surrogate, past U+10FFFF).
std::pair<char32_t, int> utf8At(QByteArrayView bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    int length = 0;
    char32_t c = 0, least = 0;
    if ((lead & 0xE0) == 0xC0) length = 2, c = lead & 0x1F, least = 0x80;
    else if ((lead & 0xF0) == 0xE0) length = 3, c = lead & 0x0F, least = 0x800;
    else if ((lead & 0xF8) == 0xF0) length = 4, c = lead & 0x07, least = 0x10000;
    else return {0, 0};
    if (at + length > bytes.size()) return {0, 0};
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {0, 0};
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // Worked through: E2 80 AE has a lead of the form 1110xxxx, so three bytes; c starts at 2,
    // becomes 0x80, then 0x202E, which is at least 0x800, and is returned with length 3. C0 80
    // decodes to 0, below the 0x80 that a two-byte form needs, and is refused as overlong.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
    return {c, length};
}

QString hex(uint value, int digits) { return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0')); }

} // namespace

QString forLog(QByteArrayView received, qsizetype maxBytes) {
    const QByteArrayView shown = received.first(std::min(received.size(), maxBytes));
    QString out;
    out.reserve(shown.size());
    for (qsizetype at = 0; at < shown.size();) {
        const auto [c, length] = utf8At(shown, at);
        if (length == 0) {
            // Cut at the limit, a character's first bytes are no stray bytes.
            if (shown.size() < received.size() && utf8At(received, at).second > 0) break;
            out += QLatin1String("\\x") + hex(static_cast<unsigned char>(shown[at]), 2);
            ++at;
            continue;
        }
        at += length;
        if (c == '\\') out += QLatin1String("\\\\");
        else if (c == '\n') out += QLatin1String("\\n");
        else if (c == '\r') out += QLatin1String("\\r");
        else if (c == '\t') out += QLatin1String("\\t");
        else if (c < 0x80 && isControl(c)) out += QLatin1String("\\x") + hex(c, 2);
        else if (isControl(c)) out += QLatin1String("\\u{") + hex(c, 4) + QLatin1Char('}');
        else if (!QChar::requiresSurrogates(c)) out += QChar(char16_t(c));
        else {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        }
    }
    if (shown.size() < received.size()) out += QChar(0x2026);
    return out;
}

// The text is encoded to UTF-8 first, so maxBytes counts UTF-8 bytes here too.
QString forLog(QStringView received, qsizetype maxBytes) { return forLog(QByteArrayView(received.toUtf8()), maxBytes); }

} // namespace PlainText
