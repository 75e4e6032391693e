#pragma once
// One user of the games server: the name he logs in and is listed under, the
// id the server gives him, and in a network game whether he hosts it and
// which powers he plays.
#include <QString>
#include <QVector>

class GamerProfile {
public:
    QString userName;
    QString serverID; // empty until the server confirms the log-in
    int appID = 0;    // the application id the user logs in with
    bool isHosting = false;
    QVector<int> countries;
};
