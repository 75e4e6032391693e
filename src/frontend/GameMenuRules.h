#pragma once
// Which buttons of the Game Menu the game allows, and the exit button's
// caption. Pure: the panel reads the game once, when it opens.
#include <QString>

namespace GameMenuRules {

struct State {
    bool networked = false;
    bool hosting = false; // the local user hosts the network game
    bool over = false;    // a victory has been announced
    bool changed = false; // changes not saved yet
    bool hasFile = false; // saved to or loaded from a file
};

struct Buttons {
    bool restart = true;
    bool save = true;
    bool exit = true;
    bool revert = true;
    bool load = true;
    bool quit = true;
    QString exitCaption;
};

Buttons evaluate(const State& s);

} // namespace GameMenuRules
