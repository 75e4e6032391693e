#pragma once
// The player's preferences and their file, "Brimholt Preferences" in the
// program's folder of the user's data folder.
//
// The file is nine big-endian fields back to back, no header: the name (a
// length byte and that many UTF-8 bytes), the chat check box, five 16-bit
// integers (display style, automatic stacking, map scale, animation rate,
// scroll rate) and two flags (backwards scrolling, the dock key). Every value
// read is checked: a file too short for its fields gives all the defaults, and
// a value out of its range gives that value's default, so a damaged file never
// stops the program from starting.
#include <QByteArray>
#include <QString>
#include <cstdint>

struct AppPreferences {
    QString defaultUserName;
    bool msgWinCheckboxDefault = false;
    int64_t territoryControlDisplayPref = 0; // MapStyles
    int64_t autoStackPref = 1;               // AutoStack
    int64_t defaultMapSize = 1;              // 0..3: 20, 40, 60, 100 per cent
    int64_t animationRate = 4;               // 2 slower, 4 medium, 6 faster
    int64_t scrollRate = 200;                // 50..400 in the preferences window
    bool backwardsScrolling = false;
    bool requireOptionKeyForDock = false;

    bool operator==(const AppPreferences&) const = default;

    // The file's bytes for these values.
    QByteArray encodePrefs() const;
    // The values a file's bytes give. Never throws: a short file gives the
    // defaults, a value out of range its own default.
    static AppPreferences decodePrefs(const QByteArray& data);

    // The preferences file's folder and path; nothing here creates them.
    static QString prefsFolder();
    static QString prefsFilePath();
    // Another folder for the file, so tests running side by side do not
    // share one; empty gives the program's folder back.
    static inline QString folderForTests;
};
