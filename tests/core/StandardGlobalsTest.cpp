/*
 * Checks the text and number helpers of StandardGlobals against fixed cases: ordinal suffixes,
 * indefinite articles, capitals, cutting strings from either end, fitting a text to a width with
 * an ellipsis, point equality and the seeded random source. Each test walks a table of cases and
 * prints the input beside any failure. The random test relies on seedRandom resetting the shared
 * rand, so that two runs from one seed draw the same numbers.
 */
#include "core/NiceMemoryBlock.h"
#include "core/StandardGlobals.h"
#include "support/TestSupport.h"

#include <QFont>
#include <gtest/gtest.h>

using namespace StandardGlobals;

TEST(Ordinals, SuffixesAsShownToPlayers) {
    // Below 100 the teens take "th", but 111, 112, 113 and 211 follow their last digit alone, as
    // -1 does; the table holds the suffixes as they are shown.
    const std::pair<int, const char*> cases[] = {
        {0, "0th"},     {1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},
        {11, "11th"},   {12, "12th"},   {13, "13th"},   {21, "21st"},   {22, "22nd"},
        {101, "101st"}, {111, "111st"}, {112, "112nd"}, {113, "113rd"}, {211, "211st"},
        {-1, "-1st"}};
    for (auto [n, want] : cases) EXPECT_EQ(ordinalize(n), QString::fromUtf8(want)) << n;
}

TEST(Articles, OnlyTheFirstLetterDecides) {
    // Only the first letter is looked at: any vowel letter, U included, gives "an" whatever the
    // sound; Y gives "a", and the empty word still gets "a" and its space.
    const std::pair<const char*, const char*> cases[] = {
        {"Infantry", "an Infantry"}, {"United", "an United"}, {"American", "an American"},
        {"tank", "a tank"},          {"Egg", "an Egg"},       {"unit", "an unit"},
        {"", "a "},                  {"Yak", "a Yak"}};
    for (auto [word, want] : cases) EXPECT_EQ(indefNoun(QString::fromUtf8(word)), QString::fromUtf8(want)) << word;
}

TEST(Capitals, FirstLetterAndEachWord) {
    EXPECT_EQ(capitalize(QString()), QString());
    EXPECT_EQ(capitalize(QStringLiteral("sea zone")), QStringLiteral("Sea zone"));
    EXPECT_EQ(capitalizeEachWord(QStringLiteral("united  kingdom")), QStringLiteral("United  Kingdom"));
    EXPECT_EQ(capitalizeEachWord(QStringLiteral("soviet-union\tx")), QStringLiteral("Soviet-union\tx"));
}

TEST(Shortening, FromEitherEnd) {
    // With n = 1 the trailing comma goes; asking for more than the four characters there are gives
    // an empty string, and the front-cutting form works on byte arrays as well.
    const QString text = QStringLiteral("a,b,");
    EXPECT_EQ(shortenString(text, 0), text);
    EXPECT_EQ(shortenString(text, 1), QStringLiteral("a,b"));
    EXPECT_EQ(shortenString(text, 9), QString());
    EXPECT_EQ(shortenStringFromFront(text, 2), QStringLiteral("b,"));
    EXPECT_EQ(shortenStringFromFront(text, 4), QString());
    EXPECT_EQ(shortenStringFromFront(bytes({1, 2, 3}), 1), bytes({2, 3}));
}

TEST(DotText, CutsOneCharacterAtATimeAndNeverBeforeASpace) {
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(12);
    const QFontMetricsF metrics(font);
    const QString ellipsis(QChar(0x2026));
    const QString text = QStringLiteral("Long name here");

    EXPECT_EQ(dotText(text, metrics.horizontalAdvance(text), metrics), text) << "an exact fit stays whole";

    // Wide enough for "Long name …" but not "Long name h…": the space goes.
    const double width = metrics.horizontalAdvance(QStringLiteral("Long name ") + ellipsis);
    // Guards the premise: if the font made the two widths equal, the case below would prove
    // nothing.
    ASSERT_LT(width, metrics.horizontalAdvance(QStringLiteral("Long name h") + ellipsis));
    EXPECT_EQ(dotText(text, width, metrics), QStringLiteral("Long name") + ellipsis);

    // At width zero not even one character fits, so only the ellipsis is left.
    EXPECT_EQ(dotText(text, 0, metrics), ellipsis) << "nothing fits: the loop still ends";
}

TEST(Helpers, PointsAndRandom) {
    EXPECT_TRUE(pointsAreEqual(QPointF(1.0, 2.0), QPointF(1.0, 2.0)));
    EXPECT_FALSE(pointsAreEqual(QPointF(1.0, 2.0), QPointF(1.0, 2.5)));

    seedRandom(7);
    QVector<int> first;
    for (int i = 0; i < 20; ++i) first.append(StandardGlobals::rand->inRange(24, 47));
    // Seeding again with the same number must replay the first twenty draws, each inside the
    // closed range 24 to 47.
    seedRandom(7);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(StandardGlobals::rand->inRange(24, 47), first[i]) << "a seeded run repeats";
    for (int v : first) EXPECT_TRUE(v >= 24 && v <= 47);
}
