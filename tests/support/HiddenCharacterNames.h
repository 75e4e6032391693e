#pragma once
// Names for the one rule of what a name may hold (UserName::isHidden): those
// that could show as another player's, or over two lines, which the server
// and every copy refuse; and names of every kind that must still pass.
#include <QString>
#include <utility>
#include <vector>

namespace HiddenCharacterNames {

// A name and what hides in it.
inline const std::vector<std::pair<QString, const char*>>& refused() {
    static const std::vector<std::pair<QString, const char*>> names{
        {QStringLiteral("Pla\u2028yer"), "a line separator"},
        {QStringLiteral("Pla\u2029yer"), "a paragraph separator"},
        {QStringLiteral("\u202EtsoH"), "a right-to-left override, showing as Host"},
        {QStringLiteral("\u202DHost"), "a left-to-right override"},
        {QStringLiteral("Ho\u202Ast"), "a left-to-right embedding"},
        {QStringLiteral("\u2066Host"), "a left-to-right isolate"},
        {QStringLiteral("\u2067tsoH"), "a right-to-left isolate"},
        {QStringLiteral("Ho\u2068st"), "a first-strong isolate"},
        {QStringLiteral("Host\u2069"), "a pop of an isolate"},
        {QStringLiteral("Ho\u200Bst"), "a zero-width space"},
        {QStringLiteral("\uFEFFHost"), "a byte-order mark in front"},
        {QStringLiteral("Ho\u200Dst"), "a zero-width joiner"},
        {QStringLiteral("Ho\u200Est"), "a left-to-right mark"},
        {QStringLiteral("Ho\u00ADst"), "a soft hyphen"},
        {QStringLiteral("Ho\u061Cst"), "an Arabic letter mark"},
        {QStringLiteral("Host") + QString::fromUcs4(U"\U000E0041"), "a tag character, past U+FFFF"},
        // What shows as nothing or as a blank, though it is no control character.
        {QStringLiteral("Host\u00A0"), "a no-break space after"},
        {QStringLiteral("\u3164Host"), "a Hangul filler in front"},
        {QStringLiteral("Ho\u115Fst"), "a Hangul initial filler"},
        {QStringLiteral("Ho\u1160st"), "a Hangul vowel filler"},
        {QStringLiteral("Host\uFFA0"), "a halfwidth Hangul filler"},
        {QStringLiteral("Ho\u2002st"), "an en space"},
        {QStringLiteral("Ho\u200Ast"), "a hair space"},
        {QStringLiteral("Host\u202F"), "a narrow no-break space"},
        {QStringLiteral("Ho\u205Fst"), "a medium mathematical space"},
        {QStringLiteral("\u3000Host"), "an ideographic space"},
        {QStringLiteral("Ho\u1680st"), "an Ogham space mark"},
        {QStringLiteral("Ho\u034Fst"), "a combining grapheme joiner"},
        {QStringLiteral("Host\u180B"), "a Mongolian variation selector"},
        {QStringLiteral("Host\uFE0F"), "a variation selector"},
        {QStringLiteral("\u2764\uFE0F Ann"), "an emoji's presentation selector"},
        {QStringLiteral("Host") + QString::fromUcs4(U"\U000E0100"), "a variation selector past U+FFFF"},
        {QStringLiteral("Ho\u2060st"), "a word joiner"},
        {QStringLiteral("Ho\u2065st"), "an unassigned default-ignorable character"},
        {QStringLiteral("Host\u2800"), "a blank Braille pattern"},
        {QStringLiteral(" Host"), "a blank in front"},
        {QStringLiteral("Host "), "a blank at the end"},
    };
    return names;
}

// Names the rule leaves alone.
inline const std::vector<QString>& taken() {
    static const std::vector<QString> names{
        QStringLiteral("J\u00fcrgen"),                           // an accented letter
        QStringLiteral("Zo\u00eb \u00d1and\u00fa"),              // accents, a blank inside
        QStringLiteral("\u6771\u4eac\u592a\u90ce"),              // Chinese characters
        QStringLiteral("\u041e\u043b\u044c\u0433\u0430"),        // Cyrillic
        QStringLiteral("\u0633\u0644\u0627\u0645"),              // Arabic, written right to left on its own
        QString::fromUcs4(U"\U0001F600 Ann"),                    // an emoji past U+FFFF
        QStringLiteral("\u2764 Ann"),                            // an emoji of the base plane
        QStringLiteral("\u0395\u03bb\u03ad\u03bd\u03b7"),        // Greek
        QStringLiteral("\uae40\ubbfc\uc900"),                    // Hangul letters, which no filler is
        QStringLiteral("Ann Lee"),
    };
    return names;
}

} // namespace HiddenCharacterNames
