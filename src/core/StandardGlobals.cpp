/*
 * Holds the program's one random generator, seeded from the system at start-up or by a test, and
 * the small text helpers the windows and alerts share. The text helpers return new strings and
 * leave their input untouched. The generator's two draw methods check their bounds before building
 * a distribution.
 */
#include "core/StandardGlobals.h"

#include "core/BrimholtError.h"

namespace StandardGlobals {

std::unique_ptr<StandardRandom> rand;
bool alerting = false;

void initializeStandardGlobals() {
    std::random_device device;
    // device() gives an unsigned int, so the first draw is shifted into the high half before the
    // second is mixed in.
    const uint64_t seed = (static_cast<uint64_t>(device()) << 32) ^ device();
    rand = std::make_unique<StandardRandom>(seed);
}

void seedRandom(uint64_t seed) {
    // Works before initializeStandardGlobals too: with no generator yet, it makes one.
    if (!rand) rand = std::make_unique<StandardRandom>(seed);
    else rand->seed(seed);
}

QString dotText(const QString& text, double width, const QFontMetricsF& metrics) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    const QString ellipsis(QChar(0x2026));
    QString part = text;
    // Drops one character at a time from the end, skipping parts that end in a blank. "Fighter
    // Wing" may give "Fighter Win…", but never "Fighter …".
    while (!part.isEmpty()) {
        if (!part.endsWith(' ') && metrics.horizontalAdvance(part + ellipsis) <= width)
            return part + ellipsis;
        part.chop(1);
    }
    return ellipsis;
}

QString indefNoun(const QString& word) {
    static const QString vowels = QStringLiteral("aeiou");
    // Only the first letter decides, in either case; an empty word gives "a ".
    const bool vowel = !word.isEmpty() && vowels.contains(word.at(0).toLower());
    return (vowel ? QStringLiteral("an ") : QStringLiteral("a ")) + word;
}

QString shortenString(const QString& text, int n) {
    if (n <= 0) return text;
    // Cutting as many characters as the text holds, or more, gives an empty string.
    return text.left(std::max<qsizetype>(0, text.size() - n));
}

QString shortenStringFromFront(const QString& text, int n) {
    if (n <= 0) return text;
    return text.mid(std::min<qsizetype>(n, text.size()));
}

QByteArray shortenStringFromFront(const QByteArray& data, int n) {
    if (n <= 0) return data;
    return data.mid(std::min<qsizetype>(n, data.size()));
}

QString capitalize(const QString& text) {
    if (text.isEmpty()) return text;
    return text.left(1).toUpper() + text.mid(1);
}

QString capitalizeEachWord(const QString& text) {
    QStringList pieces = text.split(QLatin1Char(' '));
    for (QString& piece : pieces) piece = capitalize(piece);
    return pieces.join(QLatin1Char(' '));
}

QString ordinalize(int64_t n) {
    const QString digits = QString::number(n);
    QString suffix = QStringLiteral("th");
    // The last digit alone picks the suffix, so -2 gives "-2nd".
    if (n != 11 && n != 12 && n != 13) {
        switch (digits.back().unicode()) {
        case '1': suffix = QStringLiteral("st"); break;
        case '2': suffix = QStringLiteral("nd"); break;
        case '3': suffix = QStringLiteral("rd"); break;
        default: break;
        }
    }
    return digits + suffix;
}

bool pointsAreEqual(const QPointF& p, const QPointF& q) {
    // Exact comparison, with no tolerance for rounding.
    return p.x() == q.x() && p.y() == q.y();
}

} // namespace StandardGlobals

int StandardRandom::inRange(int lo, int hi) {
    brimholtCheck(lo <= hi, "random range is empty");
    return std::uniform_int_distribution<int>(lo, hi)(engine);
}

int StandardRandom::below(int n) {
    brimholtCheck(n > 0, "random bound is not positive");
    // With n = 1 the range is 0 to 0, so the result is always 0.
    return std::uniform_int_distribution<int>(0, n - 1)(engine);
}

QString StandardGlobals::printableExcerpt(const QString& text, int n) {
    QString out;
    for (QChar c : text) {
        // The limit is checked before each character, so text of exactly n characters comes back
        // with no "…". Each half of a surrogate pair becomes its own "?".
        if (out.size() >= n) return out + QChar(0x2026);
        const bool prints = c.isPrint() && c != QChar::ReplacementCharacter && !c.isSurrogate();
        out += prints ? c : QLatin1Char('?');
    }
    return out;
}
