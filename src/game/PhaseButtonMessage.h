#pragma once
// The body of a phase button's press: the phase's number as decimal text.
#include <QByteArray>

namespace PhaseButtonMessage {

QByteArray encode(int phase);
// The phase pressed; anything but a phase that exists throws ReadError.
int decode(const QByteArray& body);

} // namespace PhaseButtonMessage
