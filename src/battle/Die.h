#pragma once
// One die of any roll in the game: a battle, weapons development, anti-aircraft
// fire, a bombing raid or a rocket.
//
// A face index names one of the 96 face pictures. Within each run of 24 faces,
// four pictures show each pip value (faces 4k to 4k + 3 show k + 1 pips).
// Ordinary results lie in the first run (0-23), the defender's battle results
// in the second (24-47); the last two runs only show while a die tumbles, so
// a tumbling die never looks like a result.
//
// The result is decided before anything is shown, once, on the machine of the
// player who acts: chooseResult there, setResult with the received face on
// every other machine. The animation (tumble) changes no result.
#include <QImage>
#include <QPointF>
#include <memory>

class QPainter;
class Unit;

class Die {
public:
    static constexpr int facesPerRun = 24;
    static constexpr int faceCount = 96;
    // The first face of the defender's results in a battle.
    static constexpr int defenderFirstFace = facesPerRun;

    // A die thrown for a unit, or for no unit (research, raids, rockets),
    // showing a random face.
    explicit Die(std::shared_ptr<Unit> unit = nullptr);
    virtual ~Die() = default;

    // Decides the result at random: a defender's face while the defender
    // fires in the current game's battle, else an ordinary one.
    virtual void chooseResult();
    // Takes a result decided on another machine. A face outside 0-95 is a
    // fault of the caller (a received face is checked by its message's codec).
    virtual void setResult(int face);
    // Shows the next frame of the animation; framesLeft 0 or less shows the
    // result. Every tumbling frame differs from the one before in its pips
    // and in its run of faces.
    virtual void tumble(int framesLeft);
    // Draws the face shown now with its top-left corner at p.
    virtual void drawSelf(QPainter& g) const;

    // The pips a face shows, 1 to 6.
    static int pipsOf(int face);
    // Which run of 24 a face belongs to, 0 to 3.
    static int runOf(int face) { return face / facesPerRun; }
    // Whether the face is one a battle roll of this kind may rest on.
    static bool isResultFace(int face, bool defenderRoll);

    // The face shown now (the result once the roll is over).
    int shownFace() const { return shown; }

    QPointF p;                  // top-left corner in the tray
    int value = 0;              // pips of the result; 0 until one is set
    std::shared_ptr<Unit> myUnit;
    bool hit = false;           // the unit's target value reaches the pips
    int restingIndex = 0;       // face of the result; 0 until one is set
    bool resultSet = false;

private:
    void show(int face);
    void setIcon(int face);
    void scoreHit();

    QImage icon;
    int shown = 0;    // face on show now
    int previous = 0; // face of the last tumbling frame
    int oldValue = 0; // its pips
};
