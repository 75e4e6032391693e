#pragma once
// The Network menu's "Send Message To" submenu: one entry per user of this
// program online, in the order of the users list; choosing one opens the
// chat window with that user. Entries are never removed: spare ones are
// hidden and used again.
#include <QString>

namespace MessageMenuHeader {

// Rebuilds the entries from the users online; the header is enabled exactly
// while it lists someone.
void configure();
// The caption of an entry for a user name: never a separator, never a
// mnemonic or a shortcut.
QString entryText(const QString& userName);
// The choice of an entry: the user with that server id, if still online.
void choose(const QString& serverID);

} // namespace MessageMenuHeader
