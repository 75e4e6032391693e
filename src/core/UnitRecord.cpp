#include "core/UnitRecord.h"

#include "core/StandardGlobals.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"

#include <QLocale>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <iterator>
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
inline QStringView trimmedField(QStringView text) {
    if (text.isEmpty() || (!text.front().isSpace() && !text.back().isSpace())) return text;
    return text.trimmed();
}

// The text is the word, letter for letter.
bool spells(QStringView text, std::string_view word) {
    return std::equal(text.begin(), text.end(), word.begin(), word.end(),
                      [](QChar c, char letter) { return c.unicode() == char16_t(letter); });
}

// Adds the decimal digits from at on to a number, and moves past them.
inline void addDigits(const char16_t*& at, const char16_t* end, std::uint64_t& number) {
    for (; at != end && char16_t(*at - u'0') <= 9; ++at) number = number * 10 + (*at - u'0');
}

// Plain decimal digits with at most one point between digits, as a save
// writes a position, read from at up to the first other character, past
// which at is moved. When the digits fit in a double's 53 bits and the point
// stands at most 22 places from the end, both the digits and the power of ten
// are exact doubles and one division rounds to the nearest double: the number
// a full decimal reader finds. False for anything else (a sign, an exponent,
// too many digits), which the full reader takes.
bool readPlainDecimalAt(const char16_t*& at, const char16_t* end, double& value) {
    static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr qsizetype mostDigits = 19; // below 2^64 whatever they are
    constexpr std::uint64_t exactLimit = std::uint64_t(1) << 53;
    // Too many digits wrap around; such a text is refused below.
    std::uint64_t digits = 0;
    const char16_t* p = at;
    addDigits(p, end, digits);
    const qsizetype whole = p - at;
    if (whole == 0) return false;
    qsizetype places = 0;
    if (p != end && *p == u'.') {
        const char16_t* const point = ++p;
        addDigits(p, end, digits);
        places = p - point;
        if (places == 0 || places >= qsizetype(std::size(powersOfTen))) return false;
    }
    if (whole + places > mostDigits || digits > exactLimit) return false;
    value = double(digits) / powersOfTen[places];
    at = p;
    return true;
}

// The same for a whole text.
bool readPlainDecimal(QStringView text, double& value) {
    const char16_t* at = text.utf16();
    const char16_t* const end = at + text.size();
    return readPlainDecimalAt(at, end, value) && at == end;
}

// A whole number as every record writes it: a minus where the field may be
// negative, then digits, within an int. Moves past what it read; false, and
// not moved, for anything else. The one reader of whole numbers, in one pass
// or field by field.
bool readWholeAt(const char16_t*& at, const char16_t* end, bool mayBeNegative, int& value) {
    const bool negative = mayBeNegative && at != end && *at == u'-';
    const char16_t* const first = at + negative;
    const char16_t* stop = first;
    // Past an int's reach, however many digits are left.
    constexpr std::int64_t beyond = std::int64_t(std::numeric_limits<int>::max()) + 1;
    std::int64_t digits = 0;
    for (; stop != end && char16_t(*stop - u'0') <= 9; ++stop) {
        digits = digits * 10 + (*stop - u'0');
        if (digits > beyond) return false;
    }
    if (stop == first || (!negative && digits == beyond)) return false;
    value = int(negative ? -digits : digits);
    at = stop;
    return true;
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
    if (readPlainDecimal(text, value)) return true;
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
    double value = 0;
    if (readPlainDecimal(field, value)) return value;
    if (trimmedField(field).isEmpty()) return 0;
    if (!toNumber(field, value))
        throw ReadError("A unit record holds \"" + StandardGlobals::printableExcerpt(field.toString()).toStdString() +
                        "\" where a number belongs.");
    return value;
}

int readWhole(QStringView field, const WholeField& which) {
    const char16_t* at = field.utf16();
    const char16_t* const end = at + field.size();
    if (int value = 0; readWholeAt(at, end, which.mayBeNegative, value) && at == end) return value;
    // A fraction cut to its whole part, or a blank read past, would change a
    // unit without a word.
    const std::string text = StandardGlobals::printableExcerpt(field.toString()).toStdString();
    const bool digitsAlone = !field.isEmpty() && std::all_of(field.begin() + (which.mayBeNegative && field.front() == u'-'),
                                                             field.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (digitsAlone && field.size() > 1)
        throw ReadError("A unit record holds a number too large to be read: " + text);
    throw ReadError("A unit record holds \"" + text + "\" where " + which.name + " belongs, which is a whole number" +
                    (which.mayBeNegative ? "." : " of 0 or more."));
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

namespace {

// Past the "~" after a field, which must come next.
bool pastSeparator(const char16_t*& at, const char16_t* end) {
    if (at == end || *at != u'~') return false;
    ++at;
    return true;
}

// Where the line ends: at its line end, or at the end of the text.
bool atLineEnd(const char16_t* at, const char16_t* end) { return at == end || *at == lineEnd.unicode(); }

// Reads the word and moves past it when it comes next, ending its field.
bool readWord(const char16_t*& at, const char16_t* end, std::string_view word) {
    if (end - at < qsizetype(word.size()) || !spells(QStringView(at, qsizetype(word.size())), word)) return false;
    const char16_t* const stop = at + word.size();
    if (!atLineEnd(stop, end) && *stop != u'~') return false;
    at = stop;
    return true;
}

} // namespace

qsizetype readCommon(QStringView text, Common& out) {
    const char16_t* const begin = text.utf16();
    const char16_t* at = begin;
    const char16_t* const end = at + text.size();
    const auto whole = [&](int& value, const WholeField& which) {
        return readWholeAt(at, end, which.mayBeNegative, value) && pastSeparator(at, end);
    };
    const auto decimal = [&](double& value) { return readPlainDecimalAt(at, end, value) && pastSeparator(at, end); };
    // A complex's record has fewer fields and an owner of its own kind.
    if (!(whole(out.type, Whole::kind) && out.type != UnitTypes::industrialComplex && whole(out.owner, Whole::owner) &&
          whole(out.zone, Whole::zone) && decimal(out.x) && decimal(out.y) && whole(out.facing, Whole::facing) &&
          whole(out.movesUsed, Whole::movesUsed)))
        return -1;
    if (readWord(at, end, trueText))
        out.isCasualty = true;
    else if (readWord(at, end, falseText))
        out.isCasualty = false;
    else
        return -1;
    if (atLineEnd(at, end)) {
        out.extra.reset();
        return at - begin;
    }
    // After the eighth field only "~~" and a class part may follow: a ninth
    // field, a damaged "~~" among them, is the field readers' to refuse.
    if (end - at < 2 || at[1] != u'~') return -1;
    const char16_t* const start = at + 2;
    const char16_t* stop = start;
    // The class part runs to the line end; a second "~~" in it is split's to
    // refuse.
    for (; !atLineEnd(stop, end); ++stop)
        if (*stop == u'~' && !atLineEnd(stop + 1, end) && stop[1] == u'~') return -1;
    out.extra = QStringView(start, stop);
    return stop - begin;
}

Line split(const QString& line) { return split(QStringView(line)); }

Line split(QStringView whole) {
    // One pass over the common part: a "~" ends a field, a second "~" right
    // after it ends the part.
    Line out;
    const char16_t* const end = whole.utf16() + whole.size();
    const char16_t* from = whole.utf16();
    const char16_t* at = from;
    for (; at != end; ++at) {
        if (*at != u'~') continue;
        out.fields.append(QStringView(from, at));
        from = at + 1;
        if (from != end && *from == u'~') break;
    }
    if (at == end) {
        out.fields.append(QStringView(from, end));
        return out;
    }
    // The class part runs to the end of the line. Only it starts with "~~":
    // another would hide a damaged record's fields after it.
    const char16_t* const start = at + 2;
    for (const char16_t* p = start; p != end; ++p)
        if (*p == u'~' && p + 1 != end && p[1] == u'~')
            throw ReadError("A unit record holds a second \"~~\"; only its class part starts with one.");
    out.extra = QStringView(start, end);
    return out;
}

} // namespace UnitRecord
