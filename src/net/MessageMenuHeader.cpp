/*
 * Keeps a family of menu actions in step with the online profiles whose application id matches
 * this program's. configure reuses existing actions in order, hides the surplus ones and clears
 * their data, then appends actions for the remaining users, and enables the header only while at
 * least one user is listed. Each action carries its user's server id as data. choose takes that id
 * back, ignores an empty one and the local user, and opens the message window of the profile it
 * names.
 */
#include "net/MessageMenuHeader.h"

#include "app/MenuBar1.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "wire/GamesServerFrame.h"
#include "wire/PlainText.h"

#include <QAction>
#include <QMenu>

namespace MessageMenuHeader {

QString entryText(const QString& userName) {
    // Ampersands are doubled so Qt shows them as text instead of taking the next letter as a
    // mnemonic: "A&B" becomes "A&&B".
    QString text = PlainText::blanked(userName).replace(QLatin1Char('&'), QStringLiteral("&&"));
    // A lone "-" or a blank caption reads as a separator to some menus.
    if (text.trimmed().isEmpty() || text.trimmed() == QLatin1String("-")) text = QLatin1Char(' ') + text + QLatin1Char(' ');
    return text;
}

void configure() {
    MenuBar1& bar = MenuBar1::instance();
    const QString family = QStringLiteral("MessageMenuItem");
    QVector<std::shared_ptr<GamerProfile>> users;
    for (const auto& p : NetworkingGlobals::profiles)
        if (p->appID == Wire::applicationID) users.append(p);
    const int existing = bar.arrayCount(family);
    for (int i = 0; i < existing; ++i) {
        QAction* entry = bar.item(family, i);
        if (i < users.size()) {
            entry->setText(entryText(users[i]->userName));
            entry->setData(users[i]->serverID);
            entry->setVisible(true);
        } else {
            entry->setVisible(false);
            entry->setData(QString());
        }
    }
    for (qsizetype i = existing; i < users.size(); ++i) {
        QAction* entry = bar.addArrayElement(family);
        entry->setText(entryText(users[i]->userName));
        entry->setData(users[i]->serverID);
        entry->setVisible(true);
    }
    if (QAction* header = bar.item(QStringLiteral("SendMessageTo"))) header->setEnabled(!users.isEmpty());
}

void choose(const QString& serverID) {
    // A user who left since the menu was built is simply not found.
    if (serverID.isEmpty()) return;
    if (const auto user = NetworkingGlobals::getProfile(serverID); user && user != NetworkingGlobals::user)
        user->showMessageWindow();
}

} // namespace MessageMenuHeader
