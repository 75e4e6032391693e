/*
 * Encodes and decodes the bodies of the network game's setup messages as comma-joined fields
 * through MessageFields. Each decoder splits the body into exactly the number of fields it expects
 * and checks each one, so a malformed body throws ReadError. A title is accepted only in the form
 * cleanTitle produces.
 */
#include "game/SetupMessages.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "game/AutoStackMessage.h"
#include "wire/MessageFields.h"
#include "wire/PlainText.h"
#include "wire/RelayEnvelope.h"


namespace SetupMessages {

namespace {

using namespace MessageFields;

QString readServerID(const QByteArray& text, const char* what) {
    // The server ID is validated before it is turned into a QString from Latin-1.
    if (!Wire::validServerID(text)) refuse(what, "names a malformed server id");
    return QString::fromLatin1(text);
}

} // namespace

QByteArray encodePlayerJoined(const PlayerJoined& m) {
    return join({m.serverID.toLatin1(), AutoStackMessage::encode(m.autoStackPref)});
}

PlayerJoined decodePlayerJoined(const QByteArray& body) {
    constexpr const char* what = "A player-joined message";
    const auto f = split(body, 2, what);
    return {readServerID(f[0], what), AutoStackMessage::decode(f[1], what)};
}

QByteArray encodeCountryChoice(const CountryChoice& m) {
    return join({m.serverID.toLatin1(), numberText(m.power), booleanText(m.take)});
}

CountryChoice decodeCountryChoice(const QByteArray& body) {
    constexpr const char* what = "A power choice";
    const auto f = split(body, 3, what);
    const int power = count(f[1], what);
    // Beyond what count accepts, a power must be below Powers::playable.
    if (power >= Powers::playable) refuse(what, "names a power that does not play");
    return {readServerID(f[0], what), power, boolean(f[2], what)};
}

QByteArray encodeOptionalRules(const OptionalRules& m) {
    return join({booleanText(m.dontLimitComplexes), booleanText(m.noEconVictory)});
}

OptionalRules decodeOptionalRules(const QByteArray& body) {
    constexpr const char* what = "A choice of optional rules";
    const auto f = split(body, 2, what);
    return {boolean(f[0], what), boolean(f[1], what)};
}

QString cleanTitle(const QString& title) {
    // Control characters are blanked and commas become spaces before the cut to maxTitleChars
    // UTF-16 units.
    QString clean = PlainText::blanked(title).replace(QLatin1Char(','), QLatin1Char(' ')).left(maxTitleChars);
    // A cut through a surrogate pair leaves its high half last; it is dropped, so the title may
    // end one unit short of the limit.
    if (!clean.isEmpty() && clean.back().isHighSurrogate()) clean.chop(1);
    return clean;
}

QString decodeTitle(const QByteArray& body) {
    const std::optional<QString> title = PlainText::fromUtf8(body);
    if (!title) throw ReadError("a title that is not UTF-8");
    // A title is refused rather than repaired: anything cleanTitle would alter, such as a comma or
    // a control character, fails the comparison.
    if (title->size() > maxTitleChars || cleanTitle(*title) != *title) throw ReadError("a title no host writes");
    return *title;
}

} // namespace SetupMessages
