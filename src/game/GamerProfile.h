#pragma once
// One user of the games server: the name he logs in and is listed under, the
// id the server gives him, and in a network game whether he hosts it and
// which powers he plays.
#include <QString>
#include <QVector>
#include <memory>

class GamerProfile : public std::enable_shared_from_this<GamerProfile> {
public:
    QString userName;
    bool isHosting = false;
    int appID = 0;          // the application id the user logs in with
    QVector<int> countries; // power indexes 0-4 this player holds
    QString serverID;       // empty for the local user until logged in
};
