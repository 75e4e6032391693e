// When two user names are one: names that show alike, in any case.
#include "wire/UserName.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

TEST(UserName, NamesThatShowAlikeInAnyCaseAreOneAndOthersAreNot) {
    // Each row is one name however written; no two rows are.
    const std::vector<QStringList> names{
        {QStringLiteral("Host"), QStringLiteral("HOST"), QStringLiteral("host"),
         QStringLiteral("\u041d\u043est"),             // Cyrillic capital En and small O
         QStringLiteral("\u0397ost"),                  // a Greek capital Eta
         QStringLiteral("\uff28\uff4f\uff53\uff54"),   // fullwidth letters
         QStringLiteral("\uff28\uff2f\uff33\uff34"),
         QStringLiteral("\u04bbost"),                  // Cyrillic small Shha, which looks like "h"
         QStringLiteral("H0st")},
        // Capital I looks like small l; folding makes "ian" one with both.
        {QStringLiteral("Ian"), QStringLiteral("ian"), QStringLiteral("IAN"), QStringLiteral("lan")},
        // The capitals of a Cyrillic name look Latin, its small letters do not.
        {QStringLiteral("\u0418\u0432\u0430\u043d"), QStringLiteral("\u0418\u0412\u0410\u041d"),
         QStringLiteral("\u0438\u0432\u0430\u043d")},
        // "m" looks like "rn", and "M" is "m" in another case.
        {QStringLiteral("Mark"), QStringLiteral("mark"), QStringLiteral("MARK"), QStringLiteral("rnark")},
        {QStringLiteral("J\u00fcrgen"), QStringLiteral("J\u00dcRGEN"), QStringLiteral("Ju\u0308rgen")},
        {QStringLiteral("Stra\u00dfe"), QStringLiteral("STRASSE")},
        {QStringLiteral("\u03a3\u03af\u03c3\u03c5\u03c6\u03bf\u03c2"), QStringLiteral("\u03a3\u038a\u03a3\u03a5\u03a6\u039f\u03a3")},
        {QStringLiteral("Ho st"), QStringLiteral("Ho  st"), QStringLiteral("HO ST")},
        {QStringLiteral("H\u00f6st"), QStringLiteral("HO\u0308ST")},
        {QStringLiteral("\u0425\u043e\u0441\u0442")}, // Cyrillic throughout: "Khost"
        {QStringLiteral("\u4e3b\u4eba")},
        {QStringLiteral("\u0645\u0636\u064a\u0641")},
        {QStringLiteral("Hast")},
        {QStringLiteral("Hosts")},
    };
    for (size_t row = 0; row < names.size(); ++row) {
        const QString key = UserName::key(names[row].first());
        for (const QString& name : names[row]) EXPECT_EQ(UserName::key(name), key) << name.toStdString();
        for (size_t other = row + 1; other < names.size(); ++other)
            EXPECT_NE(UserName::key(names[other].first()), key)
                << names[row].first().toStdString() << " and " << names[other].first().toStdString();
    }
}
