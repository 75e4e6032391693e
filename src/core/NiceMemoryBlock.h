#pragma once
// A growable byte buffer with a cursor. Numbers are big-endian. It carries
// every binary format of the game: saved games, undo snapshots and the bodies
// of network messages.
//
// Every read checks the bytes that remain: reading past the end throws
// ReadError and never touches memory outside the buffer, so damaged files and
// hostile messages fail cleanly.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

class NiceMemoryBlock {
public:
    explicit NiceMemoryBlock(int64_t size = 0);
    // Shares data's bytes, as a copy of a QByteArray does.
    explicit NiceMemoryBlock(const QByteArray& data);

    int64_t size() const { return block.size(); }
    int64_t remaining() const { return size() - position; }
    bool atEnd() const { return position >= size(); }

    void writeShort(int value);
    void writeLong(int64_t value);
    void writeBoolean(bool value);
    void writeDouble(double value);
    // Length byte then the UTF-8 bytes. Longer texts than 255 bytes are cut at
    // a character boundary so the length byte always tells the truth.
    void writePString(const QString& text);
    void writeData(const QByteArray& data);

    int readShort();
    int readLong();
    // Any byte other than 0 reads as true.
    bool readBoolean();
    // One byte, 0 to 255.
    int readByte();
    double readDouble();
    QString readPString();
    // count -1 reads to the end.
    QByteArray readData(int64_t count);
    // The same bytes without a copy: a view of the block, valid while the
    // block lives and is not written to.
    QByteArrayView viewData(int64_t count);

    QByteArray allData() const { return block; }

    int64_t position = 0;

private:
    void extendBlock(int64_t count);
    void need(int64_t count) const;

    QByteArray block;
};
