#pragma once
// The automatic-stacking message: a player tells the others when, at the end
// of each of his turns, his land units are merged into stacks (AutoStack). Its
// body is the one digit 0, 1 or 2 and nothing else.
#include <QByteArray>

namespace AutoStackMessage {
// The body for a preference; a value outside AutoStack is a fault of the caller.
QByteArray encode(int autoStackPref);
// The preference a received body holds. Anything but one digit from 0 to 2
// throws ReadError naming the message that carried it (`what`: "A join
// request"), and the sender's preference stays as it was.
int decode(const QByteArray& body, const char* what = "A stacking choice");
} // namespace AutoStackMessage
