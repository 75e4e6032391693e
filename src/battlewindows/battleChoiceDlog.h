#pragma once
// The small modal dialog in which the player picks one zone from a list:
// which pending battle to fight next, or where the attacker retreats to.
// While battles are browsed the map follows the selected row. The dialog
// only answers; its callers act on the zone.
//
// Every use builds a fresh dialog and closes it at the end.
#include "frontend/DialogPanel.h"

#include <QVector>
#include <functional>
#include <memory>

class CustomButton;
class MapZone;
class StandardLabel;
class StandardListbox;

class battleChoiceDlog : public DialogPanel {
    Q_OBJECT
public:
    static constexpr int windowWidth = 276;
    static constexpr int windowHeight = 238;

    // Every pending battle of the turn but the one on the board; the zone
    // chosen, or none when cancelled.
    static std::shared_ptr<MapZone> chooseBattleZone(const std::shared_ptr<MapZone>& current);
    // The zones the attacker may retreat to; the zone chosen, or none.
    static std::shared_ptr<MapZone> chooseRetreatZone(const QVector<std::shared_ptr<MapZone>>& zones);

    // Tests act in the dialog here instead of a nested event loop.
    static inline std::function<void(battleChoiceDlog& dialog)> modalHook;

    StandardListbox* zoneList = nullptr;
    CustomButton* cancelButton = nullptr;
    CustomButton* okButton = nullptr;
    StandardLabel* labelField = nullptr;
    std::shared_ptr<MapZone> choice;
    bool choosingRetreatZone = false;
    QVector<std::shared_ptr<MapZone>> tags; // the zone of each row

    void zoneList_Change();
    void zoneList_DoubleClick();
    void okButton_Action();
    void cancelButton_Action();
    // Escape cancels; Return confirms a selected row.
    void handleKey(char16_t code);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Enter confirms as Return does, and the list hands on the same keys.
    void keyPressEvent(QKeyEvent* event) override;

private:
    battleChoiceDlog();
    void fill(const QVector<std::shared_ptr<MapZone>>& zones);
    std::shared_ptr<MapZone> run();
};
