#pragma once
// One user of the games server: the local user, every other user the server
// lists, and so every player of a network game. Profiles are shared by the
// list of users online, a game's players, chat windows and waiting messages;
// users are told apart by identity and found by server id, never by name.
#include "core/BrimholtGlobals.h"

#include <QString>
#include <QVector>
#include <memory>

// What a profile needs of its open chat window; the window side implements it.
class ChatWindowLink {
public:
    virtual ~ChatWindowLink() = default;
    // The partner has left the server: the window stays open for reading and
    // tells the user so at the next Send.
    virtual void partnerLeft() = 0;
    // Shows the window in front.
    virtual void bringToFront() = 0;
};

class GamerProfile : public std::enable_shared_from_this<GamerProfile> {
public:
    QString userName;
    // Hosts the game being set up or played (the local user on the host's
    // machine, the host's profile on the others).
    bool isHosting = false;
    int appID = 0;                     // the application the user logged in under
    ChatWindowLink* msgWin = nullptr;  // the open chat window with this user, if any
    QVector<int> countries;            // power indexes 0-4 this player holds
    QString joinable;                  // the title of the game the user hosts while joinable
    bool hasDefendingSubs = false;     // in the battle being fought
    bool waivedSubWithdrawal = false;  // in the battle being fought
    QString serverID;                  // empty for the local user until logged in
    int autoStackPref = AutoStack::never;
    bool verified = false;             // mark used while the user list is rebuilt

    // Takes the profile out of the list of users online and away from its
    // chat window; records that still hold it may go on using it.
    void destroySelf();
    // Shows the chat window with this user, making it when there is none.
    void showMessageWindow();
};
