#include "standin/WebpWriter.h"

#include "standin/ByteOrder.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace standin {

namespace {

// Bits written as a lossless WebP reads them: the first bit of a value in the lowest bit of
// its byte.
class BitWriter {
public:
    void put(quint32 value, int count) {
        for (int bit = 0; bit < count; ++bit) putBit((value >> bit) & 1);
    }
    // A prefix code's code, its first bit first.
    void putCode(quint32 code, int length) {
        for (int bit = length - 1; bit >= 0; --bit) putBit((code >> bit) & 1);
    }
    [[nodiscard]] QByteArray bytes() const {
        QByteArray written = bytes_;
        if (held_ > 0) written.append(char(current_));
        return written;
    }

private:
    void putBit(quint32 bit) {
        current_ |= bit << held_;
        if (++held_ == 8) {
            bytes_.append(char(current_));
            current_ = 0;
            held_ = 0;
        }
    }

    QByteArray bytes_;
    quint32 current_ = 0;
    int held_ = 0;
};

// A code of one symbol, which takes no bits to read.
void putOneSymbol(BitWriter& bits, int symbol) {
    bits.put(1, 1);  // a simple code
    bits.put(0, 1);  // of one symbol
    const bool wide = symbol > 1;
    bits.put(wide ? 1 : 0, 1);
    bits.put(quint32(symbol), wide ? 8 : 1);
}

// A code of `alphabet` symbols whose first 256 are 8 bits long each and the others unused: its
// lengths written with a code of two lengths, 0 and 8, a bit each.
void putEveryByte(BitWriter& bits, int alphabet) {
    bits.put(0, 1);  // a normal code
    // The lengths of the code of lengths are in this order; 8 comes twelfth.
    constexpr std::array<int, 12> kOrder = {17, 18, 0, 1, 2, 3, 4, 5, 16, 6, 7, 8};
    bits.put(kOrder.size() - 4, 4);
    for (const int length : kOrder) bits.put(length == 0 || length == 8 ? 1 : 0, 3);
    bits.put(0, 1);  // a length for every symbol
    for (int symbol = 0; symbol < alphabet; ++symbol) bits.put(symbol < 256 ? 1 : 0, 1);
}

// The five codes of a group: green (with the lengths of copies and the colour cache), red,
// blue, alpha and distances.
constexpr int kGreenAlphabet = 256 + 24;

// A lossless image stream of `size` black pixels whose tiles of 4 x 4 name `groups` groups;
// what follows a lossless file's header, and an alpha plane's whole.
QByteArray imageStream(QSize size, int groups, int cacheBits) {
    BitWriter bits;
    bits.put(0, 1);  // no transforms
    bits.put(cacheBits > 0 ? 1 : 0, 1);
    if (cacheBits > 0) bits.put(quint32(cacheBits), 4);
    const bool meta = groups > 1;
    bits.put(meta ? 1 : 0, 1);
    if (meta) {
        constexpr int kTileBits = 2;
        bits.put(kTileBits - 2, 3);
        // The image of the tiles' groups, the group in its red and green: no colour cache, its
        // green and red codes of every byte, its pixels each a group's two bytes.
        const int tiles = ((size.width() + 3) >> kTileBits) * ((size.height() + 3) >> kTileBits);
        bits.put(0, 1);
        putEveryByte(bits, kGreenAlphabet);
        putEveryByte(bits, 256);
        for (int code = 0; code < 3; ++code) putOneSymbol(bits, 0);
        for (int tile = 0; tile < tiles; ++tile) {
            const int group = tile < groups ? tile : 0;
            bits.putCode(quint32(group & 0xff), 8);
            bits.putCode(quint32(group >> 8), 8);
        }
    }
    for (int group = 0; group < groups; ++group) {
        for (int code = 0; code < 5; ++code) putOneSymbol(bits, 0);
    }
    return bits.bytes();
}

QByteArray chunk(const char* name, const QByteArray& content) {
    QByteArray bytes = name + littleEndian(quint32(content.size())) + content;
    if (content.size() % 2 != 0) bytes.append('\0');
    return bytes;
}

QByteArray riff(const QByteArray& chunks) {
    return "RIFF" + littleEndian(quint32(4 + chunks.size())) + "WEBP" + chunks;
}

QByteArray extendedHeader(int flags, QSize canvas) {
    return chunk("VP8X", littleEndian(quint32(flags)) + littleEndian(canvas.width() - 1, 3) +
                             littleEndian(canvas.height() - 1, 3));
}

// The first chunk of a still WebP's file, and what follows it: its picture.
QByteArray pictureChunks(const QByteArray& still) {
    return still.mid(12);
}

}  // namespace

QByteArray WebpWriter::losslessWithGroups(QSize size, int groups, int cacheBits) {
    const quint32 header = quint32(size.width() - 1) | quint32(size.height() - 1) << 14;
    return riff(chunk("VP8L", QByteArray(1, '\x2f') + littleEndian(header) +
                                  imageStream(size, std::max(1, groups), cacheBits)));
}

QByteArray WebpWriter::alphaWithGroups(QSize size, int groups) {
    QImage black(size, QImage::Format_RGB32);
    black.fill(Qt::black);
    QByteArray lossy;
    QBuffer buffer(&lossy);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "webp");
    writer.setQuality(50);
    if (!writer.write(black)) return {};
    // Lossless alpha, neither filtered nor levelled.
    constexpr int kAlpha = 0x10;
    return riff(extendedHeader(kAlpha, size) +
                chunk("ALPH", QByteArray(1, '\x01') + imageStream(size, std::max(1, groups), 0)) +
                pictureChunks(lossy));
}

QByteArray WebpWriter::withMetadata(const QByteArray& still, QSize size, qsizetype bytesEach) {
    constexpr int kProfile = 0x20, kExif = 0x08, kXmp = 0x04;
    const QByteArray filler(bytesEach, 'm');
    return riff(extendedHeader(kProfile | kExif | kXmp, size) + chunk("ICCP", filler) +
                pictureChunks(still) + chunk("EXIF", filler) + chunk("XMP ", filler));
}

QByteArray WebpWriter::animation(QSize canvas, const QByteArrayList& frames) {
    constexpr int kAnimation = 0x02;
    QByteArray chunks = extendedHeader(kAnimation, canvas) + chunk("ANIM", QByteArray(6, '\0'));
    for (const QByteArray& frame : frames) {
        const QSize size = QImage::fromData(frame).size();
        chunks += chunk("ANMF", littleEndian(0, 3) + littleEndian(0, 3) +
                                    littleEndian(size.width() - 1, 3) +
                                    littleEndian(size.height() - 1, 3) + littleEndian(100, 3) +
                                    QByteArray(1, '\0') + pictureChunks(frame));
    }
    return riff(chunks);
}

}  // namespace standin
