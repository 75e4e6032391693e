/*
 * Keeps a QByteArray and a cursor, position, which every write and read moves past the bytes it
 * touches. Writes go through extendBlock, which grows the block with zero bytes as far as the
 * write needs, and then overwrite whatever lies at the cursor. Reads go through need, which throws
 * before any byte is looked at. Because position is public, a caller can move it back to reread or
 * move it past the end, and the checks on both paths allow for that.
 */
#include "core/NiceMemoryBlock.h"

#include "core/BrimholtError.h"

#include <QtEndian>
#include <cstring>

NiceMemoryBlock::NiceMemoryBlock(int64_t size) : block(static_cast<qsizetype>(size), '\0') {}

// A file or a message is read without a copy; a write copies it first. The
// reads look at the bytes through const access only, which never copies.
NiceMemoryBlock::NiceMemoryBlock(const QByteArray& data) : block(data) {}

void NiceMemoryBlock::extendBlock(int64_t count) {
    if (position < 0) throw BrimholtError("buffer position below zero");
    // Writing past the end pads the gap with zeros: at size 10 and position 12, writeShort resizes
    // to 14 and bytes 10 and 11 stay zero.
    if (size() < position + count) block.resize(static_cast<qsizetype>(position + count), '\0');
}

void NiceMemoryBlock::need(int64_t count) const {
    // A negative count and a cursor moved past the end both fail here, since position + count then
    // exceeds size even for a count of 0.
    if (count < 0 || position < 0 || position + count > size())
        throw ReadError("The data ends too soon.");
}

void NiceMemoryBlock::writeShort(int value) {
    extendBlock(2);
    qToBigEndian<int16_t>(static_cast<int16_t>(value), block.data() + position);
    position += 2;
}

void NiceMemoryBlock::writeLong(int64_t value) {
    extendBlock(4);
    qToBigEndian<int32_t>(static_cast<int32_t>(value), block.data() + position);
    position += 4;
}

void NiceMemoryBlock::writeBoolean(bool value) {
    extendBlock(1);
    block[static_cast<qsizetype>(position)] = value ? 1 : 0;
    position += 1;
}

void NiceMemoryBlock::writeDouble(double value) {
    extendBlock(8);
    uint64_t bits;
    // The bits move through memcpy, and readDouble reverses the same steps.
    std::memcpy(&bits, &value, sizeof bits);
    qToBigEndian<uint64_t>(bits, block.data() + position);
    position += 8;
}

void NiceMemoryBlock::writePString(const QString& text) {
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > 255) {
        // Cut back to the start of a character so the text stays valid UTF-8.
        int n = 255;
        while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
        bytes.truncate(n);
    }
    extendBlock(bytes.size() + 1);
    block[static_cast<qsizetype>(position)] = static_cast<char>(static_cast<unsigned char>(bytes.size()));
    std::memcpy(block.data() + position + 1, bytes.constData(), static_cast<size_t>(bytes.size()));
    position += bytes.size() + 1;
}

void NiceMemoryBlock::writeData(const QByteArray& data) {
    extendBlock(data.size());
    std::memcpy(block.data() + position, data.constData(), static_cast<size_t>(data.size()));
    position += data.size();
}

int NiceMemoryBlock::readShort() {
    need(2);
    // int16_t sign-extends, so the bytes FF FE read as -2.
    int value = qFromBigEndian<int16_t>(block.constData() + position);
    position += 2;
    return value;
}

int NiceMemoryBlock::readLong() {
    need(4);
    int value = qFromBigEndian<int32_t>(block.constData() + position);
    position += 4;
    return value;
}

bool NiceMemoryBlock::readBoolean() {
    need(1);
    bool value = block.at(static_cast<qsizetype>(position)) != 0;
    position += 1;
    return value;
}

int NiceMemoryBlock::readByte() {
    need(1);
    const int value = static_cast<unsigned char>(block.at(static_cast<qsizetype>(position)));
    position += 1;
    return value;
}

double NiceMemoryBlock::readDouble() {
    need(8);
    uint64_t bits = qFromBigEndian<uint64_t>(block.constData() + position);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    position += 8;
    return value;
}

QString NiceMemoryBlock::readPString() {
    need(1);
    int n = static_cast<unsigned char>(block.at(static_cast<qsizetype>(position)));
    position += 1;
    need(n);
    QString text = QString::fromUtf8(block.constData() + position, n);
    position += n;
    return text;
}

QByteArray NiceMemoryBlock::readData(int64_t count) {
    // max keeps the count at 0 when the cursor has been moved past the end.
    if (count == -1) count = std::max<int64_t>(0, remaining());
    need(count);
    QByteArray bytes = block.mid(position, count);
    position += count;
    return bytes;
}

QByteArrayView NiceMemoryBlock::viewData(int64_t count) {
    need(count);
    const QByteArrayView bytes(block.constData() + position, static_cast<qsizetype>(count));
    position += count;
    return bytes;
}
