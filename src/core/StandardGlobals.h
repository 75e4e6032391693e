#pragma once
// Small helpers the whole program shares: fitting and capitalising text,
// articles and ordinals, the 2- and 4-byte integers of the network framing,
// the one random generator, and the answers of the program's alert.
#include <QByteArray>
#include <QFontMetricsF>
#include <QPointF>
#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>
#include <random>

// The one random generator of the program. Dice, research and the victory
// screen draw from it; tests seed it to repeat a game.
class StandardRandom {
public:
    explicit StandardRandom(uint64_t seed) : engine(seed) {}
    // A uniform integer from lo to hi, both included.
    int inRange(int lo, int hi);
    // A uniform integer from 0 to n - 1.
    int below(int n);
    void seed(uint64_t value) { engine.seed(value); }

private:
    std::mt19937_64 engine;
};

// The button that closed the program's alert.
namespace DlgButton {
enum Value : int { cancel = 0, dontSave = 1, ok = 2 };
}

namespace StandardGlobals {

// Made by initializeStandardGlobals at start-up, seeded from the system.
extern std::unique_ptr<StandardRandom> rand;
// True while the save dialog is up; the network event queue holds back then.
extern bool alerting;

void initializeStandardGlobals();
// Seeds the shared generator so a test can repeat its dice.
void seedRandom(uint64_t seed);

// The text if it fits the width, else its longest leading part that does not
// end in a space, followed by "…". Returns "…" when nothing else fits.
QString dotText(const QString& text, double width, const QFontMetricsF& metrics);
QString indefNoun(const QString& word);
QString shortenString(const QString& text, int n);
QString shortenStringFromFront(const QString& text, int n);
QByteArray shortenStringFromFront(const QByteArray& data, int n);
QString capitalize(const QString& text);
QString capitalizeEachWord(const QString& text);
// Only 11, 12 and 13 themselves take "th": 111 gives "111st".
QString ordinalize(int64_t n);
bool pointsAreEqual(const QPointF& p, const QPointF& q);
// Outside text as an alert may quote it: every character that does not print
// (control characters, the replacement of bytes that were no text) becomes
// "?", and more than n characters end in "…".
QString printableExcerpt(const QString& text, int n = 40);

} // namespace StandardGlobals
