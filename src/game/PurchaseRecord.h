#pragma once
// A purchase or a return of the power on turn, the body of the purchase
// message: three text fields joined by commas.
//
//   buying:    type,price,True    "1,5,True" buys a tank for 5
//   returning: index,price,False  "0,2,False" gives one unit of staged entry 0
//                                 back for 2
//
// The price is the one moved, the current price of the type (Industrial
// Technology included); a return refunds exactly what a purchase of that
// type costs now, which is what it cost, since research waits until nothing
// is staged.
#include <QByteArray>

class CountryObj;
class GameInstance;

struct PurchaseRecord {
    int first = 0; // the unit type bought, or the staged entry returned
    int price = 0;
    bool isBuy = true;

    // The purchase of one unit of the type, and the return of one unit of a
    // staged entry, priced for the power on turn.
    static PurchaseRecord buying(int type, const GameInstance& game);
    static PurchaseRecord returning(int index, const GameInstance& game);

    QByteArray encode() const;
    // Reads a received body and checks it against the game: a type 0-9 or a
    // staged entry, the price the game itself asks, the purchase phase, and
    // the cash for a purchase. Anything else throws ReadError naming what is
    // wrong; nothing has changed.
    static PurchaseRecord decode(const QByteArray& body, const GameInstance& game);
    // Whether the game allows it now (what decode checks once it has read
    // the fields).
    bool allowed(const GameInstance& game) const;
    // Applies it to the power on turn.
    void apply(const GameInstance& game) const;

private:
    // Why the game refuses it now, or null.
    const char* refusal(const GameInstance& game) const;
};
