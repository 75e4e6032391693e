#include "game/SetupMessages.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/MessageFields.h"
#include "game/AutoStackMessage.h"
#include "wire/RelayEnvelope.h"

#include <QList>
#include <QStringDecoder>

namespace SetupMessages {

namespace {

QByteArray flag(bool value) { return value ? QByteArrayLiteral("True") : QByteArrayLiteral("False"); }

bool readFlag(const QByteArray& text) {
    if (text == "True") return true;
    if (text == "False") return false;
    throw ReadError("a set-up flag that is neither True nor False");
}

QString readServerID(const QByteArray& text) {
    if (!Wire::validServerID(text)) throw ReadError("a set-up message naming a malformed server id");
    return QString::fromLatin1(text);
}

QList<QByteArray> fields(const QByteArray& body, int count, const char* what) {
    const QList<QByteArray> f = body.split(',');
    if (f.size() != count) throw ReadError(what);
    return f;
}

} // namespace

QByteArray encodePlayerJoined(const PlayerJoined& m) {
    return m.serverID.toLatin1() + ',' + AutoStackMessage::encode(m.autoStackPref);
}

PlayerJoined decodePlayerJoined(const QByteArray& body) {
    const auto f = fields(body, 2, "a player-joined message without its two fields");
    return {readServerID(f[0]), AutoStackMessage::decode(f[1])};
}

QByteArray encodeCountryChoice(const CountryChoice& m) {
    return m.serverID.toLatin1() + ',' + QByteArray::number(m.power) + ',' + flag(m.take);
}

CountryChoice decodeCountryChoice(const QByteArray& body) {
    const auto f = fields(body, 3, "a power choice without its three fields");
    const int power = MessageFields::count(f[1], "A power choice");
    if (power >= Powers::playable) throw ReadError("a power choice of a power that does not play");
    return {readServerID(f[0]), power, readFlag(f[2])};
}

QByteArray encodeOptionalRules(const OptionalRules& m) {
    return flag(m.dontLimitComplexes) + ',' + flag(m.noEconVictory);
}

OptionalRules decodeOptionalRules(const QByteArray& body) {
    const auto f = fields(body, 2, "optional rules without their two flags");
    return {readFlag(f[0]), readFlag(f[1])};
}

QString cleanTitle(const QString& title) {
    QString clean;
    for (QChar c : title) clean.append(c == QLatin1Char(',') || c.category() == QChar::Other_Control ? QChar(' ') : c);
    clean = clean.left(maxTitleChars);
    if (!clean.isEmpty() && clean.back().isHighSurrogate()) clean.chop(1);
    return clean;
}

QString decodeTitle(const QByteArray& body) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString title = decoder.decode(body);
    if (decoder.hasError()) throw ReadError("a title that is not UTF-8");
    if (title.size() > maxTitleChars || cleanTitle(title) != title) throw ReadError("a title no host writes");
    return title;
}

void decodeEmpty(const QByteArray& body) {
    if (!body.isEmpty()) throw ReadError("a message that should be empty has a body");
}

} // namespace SetupMessages
