/*
 * Checks NiceMemoryBlock, a byte buffer with a read and write position. It writes big-endian
 * shorts, longs and doubles, one-byte booleans, raw bytes, and strings made of one unsigned length
 * byte followed by UTF-8. Reads come back in write order, and any read that runs past the end
 * throws ReadError. Writing inside existing bytes overwrites them. Reads from a block built on a
 * byte array look at that array's own bytes.
 */
#include "core/BrimholtError.h"
#include "core/NiceMemoryBlock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <functional>

TEST(NiceMemoryBlock, WritesExactBigEndianBytes) {
    struct Case {
        const char* name;
        std::function<void(NiceMemoryBlock&)> write;
        QByteArray want;
    };
    // Worked: 258 is 0x0102. -2 as a long is 0xFFFFFFFE. "äöü" is 3 characters but 6 UTF-8 bytes,
    // and the length byte counts bytes.
    const Case cases[] = {
        {"short -1", [](NiceMemoryBlock& b) { b.writeShort(-1); }, bytes({0xFF, 0xFF})},
        {"short 258", [](NiceMemoryBlock& b) { b.writeShort(258); }, bytes({0x01, 0x02})},
        {"long 1", [](NiceMemoryBlock& b) { b.writeLong(1); }, bytes({0, 0, 0, 1})},
        {"long -2", [](NiceMemoryBlock& b) { b.writeLong(-2); }, bytes({0xFF, 0xFF, 0xFF, 0xFE})},
        {"true", [](NiceMemoryBlock& b) { b.writeBoolean(true); }, bytes({0x01})},
        {"false", [](NiceMemoryBlock& b) { b.writeBoolean(false); }, bytes({0x00})},
        {"double 1.0", [](NiceMemoryBlock& b) { b.writeDouble(1.0); }, bytes({0x3F, 0xF0, 0, 0, 0, 0, 0, 0})},
        {"empty pstring", [](NiceMemoryBlock& b) { b.writePString(QString()); }, bytes({0x00})},
        {"two-byte chars", [](NiceMemoryBlock& b) { b.writePString(QStringLiteral("äöü")); },
         bytes({0x06, 0xC3, 0xA4, 0xC3, 0xB6, 0xC3, 0xBC})},
    };
    for (const Case& c : cases) {
        NiceMemoryBlock block;
        c.write(block);
        EXPECT_EQ(block.allData(), c.want) << c.name;
        // The position advances by exactly the number of bytes written.
        EXPECT_EQ(block.position, c.want.size()) << c.name;
    }
}

TEST(NiceMemoryBlock, ReadsBackWhatWasWritten) {
    NiceMemoryBlock out;
    out.writeShort(-1);
    out.writeLong(-123456);
    out.writeBoolean(true);
    out.writeDouble(-0.375);
    out.writePString(QStringLiteral("Germany's 1st Turn"));
    out.writeData(bytes({9, 8, 7}));

    // A block built from data starts reading at position 0.
    NiceMemoryBlock in(out.allData());
    EXPECT_EQ(in.position, 0);
    EXPECT_EQ(in.readShort(), -1);
    EXPECT_EQ(in.readLong(), -123456);
    EXPECT_TRUE(in.readBoolean());
    EXPECT_EQ(in.readDouble(), -0.375);
    EXPECT_EQ(in.readPString(), QStringLiteral("Germany's 1st Turn"));
    // A count of -1 reads the rest of the block, and at the end this gives an empty array.
    EXPECT_EQ(in.readData(-1), bytes({9, 8, 7}));
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(in.readData(-1), QByteArray());
    EXPECT_EQ(in.allData(), out.allData());
}

TEST(NiceMemoryBlock, LengthByteIsUnsigned) {
    const QString text(255, QLatin1Char('x'));
    NiceMemoryBlock out;
    out.writePString(text);
    // The 255 length byte plus 255 bytes make 256. Reading back all 255 characters needs the
    // length byte to be read as unsigned.
    EXPECT_EQ(out.size(), 256);
    NiceMemoryBlock in(out.allData());
    EXPECT_EQ(in.readPString(), text);
}

TEST(NiceMemoryBlock, OverlongTextIsCutAtACharacterBoundary) {
    NiceMemoryBlock out;
    // Worked: each character takes 2 bytes, and 128 of them would be 256 bytes, over the 255
    // limit. So 127 characters (254 bytes) are kept and no partial character is written.
    out.writePString(QString(200, QChar(0x00E4))); // 400 bytes of UTF-8
    NiceMemoryBlock in(out.allData());
    const QString back = in.readPString();
    EXPECT_EQ(back, QString(127, QChar(0x00E4)));
    EXPECT_TRUE(in.atEnd());
}

TEST(NiceMemoryBlock, ReadingPastTheEndFailsCleanly) {
    const std::pair<const char*, std::function<void(NiceMemoryBlock&)>> reads[] = {
        {"short", [](NiceMemoryBlock& b) { b.readShort(); }},
        {"long", [](NiceMemoryBlock& b) { b.readLong(); }},
        {"double", [](NiceMemoryBlock& b) { b.readDouble(); }},
        {"pstring", [](NiceMemoryBlock& b) { b.readPString(); }},
        {"data", [](NiceMemoryBlock& b) { b.readData(2); }},
        {"negative count", [](NiceMemoryBlock& b) { b.readData(-5); }},
        {"viewed data", [](NiceMemoryBlock& b) { b.viewData(2); }},
        {"negative view", [](NiceMemoryBlock& b) { b.viewData(-5); }},
    };
    for (const auto& [name, read] : reads) {
        // A single byte, 0x05, too short for every read listed. As a string length it promises 5
        // bytes that are not there, and negative counts other than -1 are refused.
        NiceMemoryBlock block(bytes({0x05}));
        EXPECT_THROW(read(block), ReadError) << name;
    }
    NiceMemoryBlock empty;
    EXPECT_THROW(empty.readBoolean(), ReadError);
    EXPECT_THROW(empty.readByte(), ReadError);
    // A length byte that promises more than is there.
    NiceMemoryBlock shortText(bytes({0x04, 0x41, 0x42}));
    EXPECT_THROW(shortText.readPString(), ReadError);
}

TEST(NiceMemoryBlock, WritesInsideOverwrite) {
    // A block built from data writes at position 0, over the existing bytes; the size stays 5.
    NiceMemoryBlock block(bytes({1, 2, 3, 4, 5}));
    block.writeShort(-1);
    EXPECT_EQ(block.allData(), bytes({0xFF, 0xFF, 3, 4, 5}));
}

TEST(NiceMemoryBlock, ReadingLooksAtTheBytesInPlace) {
    // A saved game is read where it lies: no read copies the file's bytes.
    const QByteArray file = bytes({0x02, 0x41, 0x42, 0x01, 0xC8, 0x00, 0x07, 0x61, 0x62, 0x63});
    NiceMemoryBlock in(file);
    EXPECT_EQ(in.readPString(), QStringLiteral("AB"));
    EXPECT_TRUE(in.readBoolean());
    EXPECT_EQ(in.readByte(), 200) << "a byte is unsigned";
    EXPECT_EQ(in.readShort(), 7);
    const QByteArrayView rest = in.viewData(3);
    EXPECT_EQ(rest, QByteArrayView("abc"));
    // The view points into the file's own bytes rather than a copy.
    EXPECT_EQ(rest.constData(), file.constData() + 7);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(in.allData().constData(), file.constData()) << "the block still shares the file's bytes";
}
