#include "core/UnitRecord.h"

#include "core/StandardGlobals.h"

#include "core/BrimholtError.h"

#include <QLocale>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

namespace UnitRecord {

namespace {

void appendShortest(std::string& text, double value) {
    // A fraction of the map picture, the common case, is written without
    // Qt's general formatting: the shortest digits are the same, and in
    // (-1, 1) both write them in fixed notation unless the shortest form has
    // an exponent, which is left to Qt's own rule.
    if (value > -1 && value < 1) {
        char buf[40];
        const auto [end, error] = std::to_chars(buf, buf + sizeof buf, value);
        if (error == std::errc() && std::find(buf, end, 'e') == end) {
            text.append(buf, end - buf);
            return;
        }
    }
    text += QString::number(value, 'g', QLocale::FloatingPointShortest).toStdString();
}

// The texts of numbers written lately, by their bits: a save writes the
// positions of the units again, most of them where they stood at the last
// save, and finding the shortest digits is most of a unit's record.
struct WrittenNumber {
    std::uint64_t bits;
    std::uint8_t length; // 0: nothing remembered here
    char text[23];
};
constexpr int writtenNumberBits = 12; // 4096 places, 128 KB a thread

WrittenNumber& slotFor(std::uint64_t bits) {
    thread_local std::unique_ptr<WrittenNumber[]> slots;
    if (!slots) slots = std::make_unique<WrittenNumber[]>(std::size_t(1) << writtenNumberBits);
    return slots[(bits * 0x9E3779B97F4A7C15ULL) >> (64 - writtenNumberBits)];
}

// Blanks may stand around a field; a field rarely has any, and its two ends
// tell without a call into Qt.
QStringView trimmedField(QStringView text) {
    if (text.isEmpty() || (!text.front().isSpace() && !text.back().isSpace())) return text;
    return text.trimmed();
}

// The text is the word, letter for letter.
bool spells(QStringView text, std::string_view word) {
    return std::equal(text.begin(), text.end(), word.begin(), word.end(),
                      [](QChar c, char letter) { return c.unicode() == char16_t(letter); });
}

} // namespace

void appendNumber(std::string& text, double value) {
    // Qt writes -0 as 0.
    if (value == 0) {
        text += '0';
        return;
    }
    const auto bits = std::bit_cast<std::uint64_t>(value);
    WrittenNumber& slot = slotFor(bits);
    if (slot.length && slot.bits == bits) {
        text.append(slot.text, slot.length);
        return;
    }
    const std::size_t from = text.size();
    appendShortest(text, value);
    const std::size_t length = text.size() - from;
    if (length > sizeof slot.text) return;
    slot.bits = bits;
    slot.length = std::uint8_t(length);
    std::memcpy(slot.text, text.data() + from, length);
}

void appendNumber(std::string& text, int value) {
    char buf[16];
    const auto [end, error] = std::to_chars(buf, buf + sizeof buf, value);
    text.append(buf, end - buf);
}

void appendFlag(std::string& text, bool value) {
    if (value)
        text.append(trueText, sizeof trueText - 1);
    else
        text.append(falseText, sizeof falseText - 1);
}

void appendExtraSeparator(std::string& text) {
    text += fieldSeparatorByte;
    text += fieldSeparatorByte;
}

QString number(double value) {
    std::string text;
    appendNumber(text, value);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString number(int value) {
    std::string text;
    appendNumber(text, value);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

bool toNumber(QStringView text, double& value) {
    text = trimmedField(text);
    // The plain digits of the data files take the fast road; anything else
    // (a sign, an exponent Qt spells its own way) goes through Qt.
    char buf[40];
    if (!text.isEmpty() && text.size() < qsizetype(sizeof buf)) {
        char16_t seen = 0; // every character's bits, to tell ASCII at the end
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            seen |= c;
            buf[i] = char(c);
        }
        if (seen < 128) {
            const char* end = buf + text.size();
            const auto [stop, error] = std::from_chars(buf, end, value);
            if (error == std::errc() && stop == end) return std::isfinite(value);
        }
    }
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

double readReal(QStringView field) {
    if (trimmedField(field).isEmpty()) return 0;
    double value = 0;
    if (!toNumber(field, value))
        throw ReadError("A unit record holds \"" + StandardGlobals::printableExcerpt(field.toString()).toStdString() +
                        "\" where a number belongs.");
    return value;
}

int readInt(QStringView field) {
    // Plain digits, as every record writes them, are read at once; anything
    // else (a fraction, an exponent, a sign Qt reads) as a real number.
    const QStringView text = trimmedField(field);
    const qsizetype sign = !text.isEmpty() && text.front() == u'-' ? 1 : 0;
    if (text.size() > sign && text.size() - sign <= 9) {
        int digits = 0;
        qsizetype i = sign;
        for (; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9') break;
            digits = digits * 10 + (c - u'0');
        }
        if (i == text.size()) return sign ? -digits : digits;
    }
    const double value = std::trunc(readReal(field));
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw ReadError("A unit record holds a number too large to be read: " +
                        StandardGlobals::printableExcerpt(field.toString()).toStdString());
    return static_cast<int>(value);
}

bool readFlag(QStringView field) {
    const QStringView f = trimmedField(field);
    if (f.isEmpty() || spells(f, falseText)) return false;
    if (spells(f, trueText)) return true;
    // Anything else is a damaged record, a cut "False" among them.
    throw ReadError("A unit record holds \"" + StandardGlobals::printableExcerpt(field.toString()).toStdString() +
                    "\" where True or False belongs.");
}

Fields splitFields(QStringView part) {
    Fields out;
    qsizetype from = 0;
    for (qsizetype i = 0; i < part.size(); ++i) {
        if (part[i] != u'~') continue;
        out.append(part.sliced(from, i - from));
        from = i + 1;
    }
    out.append(part.sliced(from));
    return out;
}

Line split(const QString& line) { return split(QStringView(line)); }

Line split(QStringView whole) {
    // One pass over the common part: a "~" ends a field, a second "~" right
    // after it ends the part.
    Line out;
    const qsizetype size = whole.size();
    qsizetype from = 0;
    qsizetype i = 0;
    for (; i < size; ++i) {
        if (whole[i] != u'~') continue;
        out.fields.append(whole.sliced(from, i - from));
        from = i + 1;
        if (from < size && whole[from] == u'~') break;
    }
    if (i == size) {
        out.fields.append(whole.sliced(from));
        return out;
    }
    const qsizetype start = i + 2;
    const qsizetype next = whole.indexOf(extraSeparator, start);
    out.extra = next < 0 ? whole.sliced(start) : whole.sliced(start, next - start);
    return out;
}

} // namespace UnitRecord
