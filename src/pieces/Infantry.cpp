#include "pieces/Infantry.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/ShapedText.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "core/UnitRecord.h"
#include "pieces/Transport.h"

#include <QPainter>

Infantry::Infantry(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty)
    : LandUnit(owner, percentX, percentY, facing, movesUsed, isCasualty) {
    setStatistics(UnitTypes::infantry);
}

void Infantry::readExtra(std::optional<QStringView> extra) {
    const bool aboard = extra && extra->endsWith(QLatin1Char(UnitRecord::aboardMark));
    // A damaged class part is told as such before it is looked for a transport.
    const int n = aboard ? countInRecord(extra) : 0;
    // The unit made just before is the slot-0 infantry when it is no
    // transport (a unit aboard is not listed, so it is not found at all).
    if (aboard && !std::dynamic_pointer_cast<Transport>(BrimholtGlobals::game->getUnit(ID - 1))) {
        auto transport = std::dynamic_pointer_cast<Transport>(BrimholtGlobals::game->getUnit(ID - 2));
        // No transport two before either: none takes it aboard, which the
        // boarding tells.
        if (!transport) boardFromRecord(ID - 2, 1);
        const auto first = transport ? std::dynamic_pointer_cast<Infantry>(transport->cargo[0]) : nullptr;
        // Only a single infantry of another power shares a transport this way.
        if (!first || first->ID != ID - 1 || transport->cargo[1] || first->count != 1 || first->owner == owner ||
            n != 1)
            throw ReadError("A unit record puts a second infantry aboard a transport that has no room for it.");
        boardFromRecord(ID - 2, 1);
    }
    LandUnit::readExtra(extra);
}

void Infantry::appendRecord(std::string& text) const {
    if (auto transport = myTransport.lock()) {
        const auto& slot0 = transport->cargo[0];
        const auto& slot1 = transport->cargo[1];
        if (slot0.get() == this && slot1 && slot1->owner == owner) return appendRecordWithCount(text, 2);
    }
    LandUnit::appendRecord(text);
}

bool Infantry::fitsOnTransport(const Transport& transport) const {
    return transport.capacityUsed + numSelected <= 2;
}

void Infantry::boardTransport(const std::shared_ptr<Transport>& transport) {
    if (count > 1) {
        LandUnit::boardTransport(transport);
        return;
    }
    auto self = std::static_pointer_cast<Infantry>(shared_from_this());
    bool joinedPair = false;
    if (!transport->cargo[0]) {
        transport->cargo[0] = self;
    } else if (transport->cargo[0]->owner == owner) {
        auto other = std::dynamic_pointer_cast<Infantry>(transport->cargo[0]);
        brimholtCheck(other && other->count == 1, "an infantry boarded a transport that had no room for it");
        other->count = 2;
        joinedPair = true;
    } else {
        brimholtCheck(!transport->cargo[1], "an infantry boarded a transport that had no room for it");
        transport->cargo[1] = self;
    }
    transport->capacityUsed += 1;
    myTransport = transport;
    LandUnit::boardTransport(transport);
    // Joined with the one aboard: this unit has left the game.
    if (joinedPair) myTransport.reset();
}

namespace {
// Offsets from the rectangle's corner: badge, then the number selected.
struct BadgePlace {
    QPointF badge;
    QPointF selection;
};
// Infantry pictures this wide are the small ones.
constexpr int narrowWidth = 20;
} // namespace

void Infantry::getDrawingPoints(const KestRect& rect, QPointF& badge, QPointF& selection, const QFont& font,
                                const QPaintDevice* device) const {
    const bool left = facingFor(rect) == 0;
    const bool narrow = rect.width == narrowWidth;
    const BadgePlace places[2][2] = {
        {{{17, 15}, {20, 5}}, {{11, 9}, {16, 3}}}, // facing right (or up, down)
        {{{0, 15}, {10, 5}}, {{-4, 9}, {4, 3}}},   // facing left: the number ends there
    };
    const BadgePlace& place = places[left][narrow];
    badge = rect.startPoint() + place.badge;
    selection = rect.startPoint() + place.selection;
    // The number selected shows only on a stack partly selected.
    if (left && numSelected > 0 && numSelected < count) {
        QString text = QString::number(numSelected);
        if (!narrow) text = QStringLiteral("(") + text + QStringLiteral(")");
        selection.rx() -= ShapedText::advance(text, font, device);
    }
}
