/*
 * Reads the saved-game format's fields from a NiceMemoryBlock with a check at each step, so a
 * short file or a value outside its range becomes a ReadError naming the field; writeShort guards
 * the other direction with BrimholtError. readZone and readCount build on readShort, and
 * asSentence and unchangedBecause turn a failure reason into what the player is shown.
 */
#include "game/SavedGameFormat.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "core/NiceMemoryBlock.h"

#include <QStringDecoder>
#include <string>

namespace SavedGameFormat {

namespace {
[[noreturn]] void outOfRange(const char* field, int value) {
    // Field "power" with value 7 gives "The file gives the power as 7, which cannot be right."
    throw ReadError(std::string("The file gives the ") + field + " as " + std::to_string(value) +
                    ", which cannot be right.");
}
} // namespace

int readShort(NiceMemoryBlock& in, int lo, int hi, const char* field) {
    // The bytes left are checked before the read, so a file cut short reports the field it lacks.
    if (in.remaining() < 2) throw ReadError(std::string("The file ends before the ") + field + ".");
    const int value = in.readShort();
    if (value < lo || value > hi) outOfRange(field, value);
    return value;
}

bool readBoolean(NiceMemoryBlock& in, const char* field) {
    if (in.remaining() < 1) throw ReadError(std::string("The file ends before the ") + field + ".");
    const int value = in.readByte();
    if (value > 1) outOfRange(field, value);
    return value == 1;
}

QString readText(NiceMemoryBlock& in, const char* field) {
    const int length = in.readByte();
    // Bytes that are no text would come back as other characters, and be
    // saved so; a byte-order mark is kept as the character it is.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(in.viewData(length));
    if (utf8.hasError()) throw ReadError(std::string("The ") + field + " is not readable text.");
    return text;
}

std::shared_ptr<MapZone> readZone(NiceMemoryBlock& in, const char* field) {
    // Valid IDs run from 0 to one less than the number of territories; with none loaded every ID
    // is refused.
    const int id = readShort(in, 0, static_cast<int>(BrimholtGlobals::territories.size()) - 1, field);
    return BrimholtGlobals::territories[id];
}

int readCount(NiceMemoryBlock& in, int max, int entryBytes, const char* field) {
    // The stored value is one less than the count: -1 gives 0 entries, max - 1 gives max. A count
    // of 5 with entryBytes 4 then needs 20 bytes left, the product taken in 64 bits.
    const int count = readShort(in, -1, max - 1, field) + 1;
    if (in.remaining() < static_cast<qint64>(count) * entryBytes)
        throw ReadError(std::string("The file ends inside the ") + field + ".");
    return count;
}

void writeShort(NiceMemoryBlock& out, int value, const char* field) {
    if (value < -32768 || value > 32767)
        throw BrimholtError(std::string("the ") + field + " does not fit the saved-game format");
    out.writeShort(value);
}

QString asSentence(const QString& reason) {
    QString sentence = reason.trimmed();
    if (sentence.isEmpty()) return sentence;
    sentence[0] = sentence[0].toUpper();
    // " file to open is a directory" becomes "File to open is a directory."; a reason already
    // ending in ., ! or ? gets no full stop.
    if (!sentence.endsWith(QLatin1Char('.')) && !sentence.endsWith(QLatin1Char('!')) && !sentence.endsWith(QLatin1Char('?')))
        sentence += QLatin1Char('.');
    return sentence;
}

QString unchangedBecause(const QString& reason) {
    const QString sentence = asSentence(reason);
    // A game left or never begun is no game in progress to reassure about.
    const auto& game = BrimholtGlobals::game;
    if (!game || game->status == GS::notStarted || game->status == GS::terminated) return sentence;
    // With a game in progress an empty reason gives just the note; otherwise the note follows the
    // sentence after two spaces.
    if (sentence.isEmpty()) return gameUnchangedNote;
    return sentence + QStringLiteral("  ") + gameUnchangedNote;
}

} // namespace SavedGameFormat
