/*
 * Builds GIF bytes for the picture tests and checks the platform reader against what Qt's decoder
 * draws of the same bytes. gifOfFrames writes the header, the canvas size and global colour table,
 * and then each frame: its preceding blocks, its descriptor and its code data. The data is either
 * given whole, packed by gifCodes, or built by gifCodeData for wider code lists. decodedWhole
 * decodes the bytes with QImageReader. looksAsDecodedWhole reads one frame from the given reader
 * per decoded frame, compares it with that frame scaled, and then expects the reader to have
 * nothing left.
 */
#include "TestGifs.h"

#include "ReferenceImage.h"

#include "platform/pictures/gif/gif_blocks.h"
#include "platform/pictures/scaling/row_scaler.h"

#include <QBuffer>
#include <QImageReader>

#include <utility>

namespace testgifs {

void appendWord(QByteArray& bytes, int value) {
    // Little-endian 16 bits; any higher bits of `value` are dropped.
    bytes.append(char(value & 0xff)).append(char(value >> 8 & 0xff));
}

QByteArray gifCodeData(int codeSize, const std::vector<int>& codes) {
    QByteArray packed;
    // Codes start one bit wider than `codeSize`, and table entries start after the clear and end
    // codes; for `codeSize` 2, width is 3 and next is 6.
    int width = codeSize + 1, next = (1 << codeSize) + 2, bits = 0;
    std::uint32_t pending = 0;
    bool first = true;
    for (const int code : codes) {
        const int value = code == kClearCode ? 1 << codeSize
                          : code == kEndCode ? (1 << codeSize) + 1
                                             : code;
        // Codes are packed least significant bit first, above the bits still pending.
        pending |= std::uint32_t(value) << bits;
        for (bits += width; bits >= 8; bits -= 8, pending >>= 8) packed.append(char(pending));
        if (code == kClearCode) {
            width = codeSize + 1;
            next = (1 << codeSize) + 2;
            first = true;
        } else if (code != kEndCode && !std::exchange(first, false) && next < 4096 &&
                   ++next == 1 << width && width < 12) {
            // The first code after a clear adds no table entry, so it does not count. For
            // `codeSize` 2 the later codes take next from 6 to 7, then 8, which widens codes to 4
            // bits. Width stops at 12 and next at 4096.
            ++width;
        }
    }
    // Flushes the partial last byte, if any.
    if (bits > 0) packed.append(char(pending));
    QByteArray blocks;
    // Each sub-block is at most 255 bytes with a length byte before it, and the empty block at the
    // end closes the data.
    for (qsizetype at = 0; at < packed.size(); at += 255) {
        const QByteArray block = packed.mid(at, 255);
        blocks.append(char(block.size())).append(block);
    }
    return blocks.append('\0');
}

QByteArray gifCodes(const std::vector<int>& pixels, int blockSize) {
    QByteArray codes;
    int bits = 0, pending = 0;
    const auto code = [&](int value) {
        pending |= value << bits;
        for (bits += 3; bits >= 8; bits -= 8, pending >>= 8) codes.append(char(pending));
    };
    for (std::size_t pixel = 0; pixel < pixels.size(); ++pixel) {
        // With `codeSize` 2, 4 is clear and 5 is end. Clearing before each pair means only one
        // entry is added (next reaches 7, below 8), so codes stay 3 bits.
        if (pixel % 2 == 0) code(4);
        code(pixels[pixel]);
    }
    code(5);
    if (bits > 0) codes.append(char(pending));
    QByteArray blocks;
    for (qsizetype at = 0; at < codes.size(); at += blockSize) {
        const QByteArray block = codes.mid(at, blockSize);
        blocks.append(char(block.size())).append(block);
    }
    return blocks.append('\0');
}

QByteArray gifOfFrames(QSize canvas, const std::vector<GifFrame>& frames,
                       const QByteArray& colourTable, int background) {
    QByteArray gif("GIF89a");
    appendWord(gif, canvas.width());
    appendWord(gif, canvas.height());
    // A table of two colours, red and blue, or the one given.
    const QByteArray table =
        colourTable.isEmpty() ? QByteArray("\xff\x00\x00\x00\x00\xff", 6) : colourTable;
    // Finds the smallest `sizeBits` whose 2^(`sizeBits`+1) three-byte entries cover the table; 6
    // bytes give 0, which means two colours.
    int sizeBits = 0;
    while (3 << (sizeBits + 1) < table.size()) ++sizeBits;
    // Sets the global-table flag, then writes the background index and a zero aspect byte.
    gif.append(char(0x80 | sizeBits)).append(char(background)).append('\0').append(table);
    for (const GifFrame& frame : frames) {
        gif.append(frame.before).append('\x2c');
        for (const int value :
             {frame.rect.x(), frame.rect.y(), frame.rect.width(), frame.rect.height()}) {
            appendWord(gif, value);
        }
        gif.append(frame.flags).append(frame.colourTable).append(frame.codeSize);
        // A frame without data or pixels is all index 0 over its rectangle.
        gif.append(!frame.data.isEmpty()
                       ? frame.data
                       : gifCodes(frame.pixels.value_or(std::vector<int>(
                             std::size_t(frame.rect.width()) * frame.rect.height(), 0))));
    }
    return gif.append('\x3b');
}

QByteArray gifOf(QSize canvas, const std::vector<QRect>& frames, bool transparent) {
    std::vector<GifFrame> redFrames;
    for (const QRect& frame : frames) {
        redFrames.push_back({frame, std::nullopt, transparent ? kBlueTransparent : QByteArray()});
    }
    return gifOfFrames(canvas, redFrames);
}

std::vector<QImage> decodedWhole(const QByteArray& gif) {
    QByteArray read = gif;
    const pictures::GifBlocks blocks = pictures::GifBlocks::read(gif);
    // Only a first frame with its own table and no transparent colour triggers the inserted frame.
    const bool fillAsWithoutATable = !blocks.frames.empty() &&
                                     blocks.frames.front().ownColourTable &&
                                     !blocks.frames.front().transparentFlag;
    if (fillAsWithoutATable) {
        const QRect first = blocks.frames.front().rect;
        QByteArray drawingNothing("\x2c", 1);
        for (const int value : {first.x(), first.y(), first.width(), first.height()}) {
            appendWord(drawingNothing, value);
        }
        // Inserts a descriptor on the first rectangle with no table, code size 2, a one-byte
        // sub-block and its terminator.
        read.insert(blocks.blocksAt, drawingNothing.append("\x00\x02\x01\x2c\x00", 5));
    }
    QBuffer buffer;
    buffer.setData(read);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    std::vector<QImage> frames;
    // Discards the inserted frame's image.
    if (fillAsWithoutATable) (void)reader.read();
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read()) {
        frames.push_back(frame.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return frames;
}

std::vector<int> redAndBlue(int count) {
    std::vector<int> pixels;
    for (int pixel = 0; pixel < count; ++pixel) pixels.push_back(pixel % 2);
    return pixels;
}

::testing::AssertionResult looksAsDecodedWhole(const QByteArray& gif, std::int64_t bound,
                                               pictures::ImageReader& reader) {
    const std::vector<QImage> whole = decodedWhole(gif);
    if (whole.empty()) return ::testing::AssertionFailure() << "the decoder reads no frame";
    // Every frame is expected at the size bounded from the first decoded frame.
    const QSize bounded = pictures::ImageReader::boundedSize(whole.front().size(), bound);
    for (std::size_t index = 0; index < whole.size(); ++index) {
        const QImage read = reader.read();
        if (read.size() != bounded) {
            return ::testing::AssertionFailure() << "frame " << index << " is not read";
        }
        auto alike = picturesMatch(read, pictures::RowScaler::scaled(whole[index], bounded),
                                   PictureTolerance{.levels = 2});
        if (!alike) return alike << " (frame " << index << ")";
    }
    // The reader must be exhausted once every decoded frame is matched.
    if (!reader.read().isNull()) return ::testing::AssertionFailure() << "a frame too many";
    return ::testing::AssertionSuccess();
}

}  // namespace testgifs
