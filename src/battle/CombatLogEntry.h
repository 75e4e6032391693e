#pragma once
// One row of the battle log: a sentence for one roll and, when some hits are
// lost, a remark in smaller type under it.
//
// A row's height and colour are decided once, when it is made from its
// texts (measured in the label font), and kept as they are through saving and
// restoring; only top and smallY move, as the log scrolls.
#include <QColor>
#include <QFont>
#include <QString>

class NiceMemoryBlock;
class QPainter;

class CombatLogEntry {
public:
    static constexpr int width = 271;      // the log canvas
    static constexpr int wrapWidth = 263;  // both texts
    static constexpr int textLeft = 4;
    static constexpr int baseHeight = 26;
    static constexpr int mainSize = 11;    // text sizes, in pixels
    static constexpr int smallSize = 10;
    static inline const QColor counterattackColor{190, 140, 75};
    static inline const QColor attackColor{72, 76, 50};

    // A row made now; counterattack: the defender's fire is being told.
    CombatLogEntry(int top, const QString& mainText, const QString& smallText, bool counterattack);
    // A row read from a saved battle log; throws ReadError when the record is
    // damaged (colours 0-255, texts UTF-8, a height of at least one pixel).
    explicit CombatLogEntry(NiceMemoryBlock& block);

    void drawSelf(QPainter& g) const;
    // Writes the record; a text longer than 255 bytes is cut at a character.
    void save(NiceMemoryBlock& out) const;

    // The label font at a text size.
    static QFont font(int pixelSize, bool bold = false);

    int top = 0;
    int height = baseHeight;
    QString mainText;
    QString smallText;
    int smallY = 0;
    QColor myColor;
};
