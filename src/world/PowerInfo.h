#pragma once
// The fixed facts of the seven powers: the five players in turn order, the
// neutral countries (5) and the sea (6). One table for the model, the windows
// and the map maker.
#include <QRgb>
#include <QString>

struct PowerInfo {
    const char* countryName; // empty for neutral and sea
    const char* adjective;
    QRgb mapColor; // 0xRRGGBB: the power's territories, panels and badges
};

inline constexpr PowerInfo powerInfoTable[7] = {
    {"USSR", "Russian", 0xAD4615},
    {"Germany", "German", 0x87847B},
    {"UK", "British", 0x9D6C44},
    {"Japan", "Japanese", 0xFEC63B},
    {"USA", "American", 0x4A7236},
    {"", "", 0xD1C77F}, // neutral
    {"", "", 0x1082FC}, // sea
};
