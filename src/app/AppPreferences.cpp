/*
 * Turns the preferences into the file's bytes and back, and gives the file's location. encodePrefs
 * writes the fields in exactly the order decodePrefs reads them. decodePrefs fills a fresh object
 * field by field and swaps any out-of-range number for that field's default. A ReadError at any
 * point returns every default instead. prefsFilePath builds on prefsFolder, which uses
 * folderForTests whenever it is set.
 */
#include "app/AppPreferences.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/NiceMemoryBlock.h"

#include <QDir>

namespace {

// The ranges of the preferences window's controls.
bool validStyle(int v) { return v >= MapStyles::byColor && v <= MapStyles::hybrid; }
bool validStacking(int v) { return v >= AutoStack::never && v <= AutoStack::territoryWide; }
bool validMapSize(int v) { return v >= 0 && v <= 3; }
// Only the three listed rates pass: a stored 3 or 5 reads back as the default 4.
bool validAnimation(int v) { return v == 2 || v == 4 || v == 6; }
bool validScroll(int v) { return v >= 50 && v <= 400; }

// The stored value when it is in range, else the default.
int64_t checked(int value, bool (*valid)(int), int64_t fallback) { return valid(value) ? value : fallback; }

} // namespace

QByteArray AppPreferences::encodePrefs() const {
    // No header or version is written, so the field order here is the file format: reordering or
    // inserting a field misreads every existing file.
    NiceMemoryBlock out;
    out.writePString(defaultUserName);
    out.writeBoolean(msgWinCheckboxDefault);
    // The low 16 bits of each value, read back sign-extended.
    out.writeShort(static_cast<int16_t>(territoryControlDisplayPref));
    out.writeShort(static_cast<int16_t>(autoStackPref));
    out.writeShort(static_cast<int16_t>(defaultMapSize));
    out.writeShort(static_cast<int16_t>(animationRate));
    out.writeShort(static_cast<int16_t>(scrollRate));
    out.writeBoolean(backwardsScrolling);
    out.writeBoolean(requireOptionKeyForDock);
    return out.allData();
}

AppPreferences AppPreferences::decodePrefs(const QByteArray& data) {
    const AppPreferences defaults;
    AppPreferences prefs;
    try {
        NiceMemoryBlock in(data);
        prefs.defaultUserName = in.readPString();
        prefs.msgWinCheckboxDefault = in.readBoolean();
        // The 16-bit value is range-checked before widening, so a stored 9 for the style falls
        // back to the default 0.
        prefs.territoryControlDisplayPref = checked(in.readShort(), validStyle, defaults.territoryControlDisplayPref);
        prefs.autoStackPref = checked(in.readShort(), validStacking, defaults.autoStackPref);
        prefs.defaultMapSize = checked(in.readShort(), validMapSize, defaults.defaultMapSize);
        prefs.animationRate = checked(in.readShort(), validAnimation, defaults.animationRate);
        prefs.scrollRate = checked(in.readShort(), validScroll, defaults.scrollRate);
        prefs.backwardsScrolling = in.readBoolean();
        prefs.requireOptionKeyForDock = in.readBoolean();
    } catch (const ReadError&) {
        // Fields already read are discarded as well: a file cut off after the chat flag loses its
        // saved name too.
        return defaults;
    }
    return prefs;
}

QString AppPreferences::prefsFolder() {
    return folderForTests.isEmpty() ? BrimholtGlobals::applicationDataFolder() : folderForTests;
}

QString AppPreferences::prefsFilePath() {
    return QDir(prefsFolder()).filePath(QStringLiteral("Brimholt Preferences"));
}
