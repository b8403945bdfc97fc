#pragma once

#include "platform/pictures/jpeg/jpeg_scans.h"

#include <QByteArray>

#include <cstdint>
#include <utility>
#include <vector>

namespace pictures {

// The first directory of a TIFF, read as its decoder reads it: the header's byte order and the
// directory's offset, then each entry's tag, type, count and where its values lie (in the entry
// where they fit in its last four bytes, else at the offset those hold). The first directory
// holds the picture the app shows; the walk reads its entries and nothing past them.
class TiffDirectory {
public:
    // The tags of the picture's layout the walks read.
    enum Tag : quint16 {
        kImageWidth = 256,
        kImageLength = 257,
        kBitsPerSample = 258,
        kCompression = 259,
        kStripOffsets = 273,
        kSamplesPerPixel = 277,
        kRowsPerStrip = 278,
        kStripByteCounts = 279,
        kPlanarConfig = 284,
        kTileWidth = 322,
        kTileLength = 323,
        kTileOffsets = 324,
        kTileByteCounts = 325,
    };
    // The compressions the walks tell apart.
    static constexpr quint32 kUncompressed = 1;
    static constexpr quint32 kJpeg = 7;

    struct Entry {
        quint16 tag = 0;
        quint16 type = 0;
        quint32 count = 0;
        // Where the entry's 12 bytes lie, and where its values do.
        qsizetype at = 0;
        qsizetype valuesAt = 0;
        // The bytes of one of its values; 0 for a type the format does not define.
        int valueBytes = 0;
        // Whether its type is one the format defines and its values lie within the bytes.
        bool readable = false;
    };
    // The most entries the decoder reads of a directory: one that says it holds more is no
    // directory to it.
    static constexpr int kMostEntries = 4096;

    // The first directory of `data`: its entries, in the order the directory holds them. None
    // where `data` is no TIFF, or does not hold the directory whole, or it says it holds more
    // than kMostEntries.
    [[nodiscard]] static TiffDirectory read(const QByteArray& data);

    [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
    [[nodiscard]] bool bigEndian() const { return bigEndian_; }
    // Where the directory lies: its count of entries, then the entries.
    [[nodiscard]] qsizetype at() const { return at_; }
    // Where the four bytes of the offset of the directory after it lie.
    [[nodiscard]] qsizetype nextAt() const { return nextAt_; }
    // The first entry of `tag`, as the decoder takes it; null where there is none.
    [[nodiscard]] const Entry* find(quint16 tag) const;
    // The value of `tag` at `index` (a BYTE, SHORT or LONG one); `otherwise` where it has none
    // that can be read.
    [[nodiscard]] quint32 value(quint16 tag, quint32 otherwise = 0, quint32 index = 0) const;

    // Whether the picture lies in tiles, rather than strips of rows.
    [[nodiscard]] bool tiled() const { return find(kTileWidth) || find(kTileLength); }
    // How many pieces (strips or tiles) the decoder reads the picture in, as it counts them from
    // the picture's size and the pieces' (each plane's pieces apart where its samples lie in
    // planes of their own); 0 where a piece has no size.
    [[nodiscard]] std::int64_t pieces() const;
    // Where each piece lies, its offset and its bytes, as the directory gives them, for the
    // pieces it gives both (at most pieces()); none where either cannot be read.
    [[nodiscard]] std::vector<std::pair<quint32, quint32>> pieceSpans() const;
    // The scans of the JPEGs of the pieces of a picture compressed as JPEG, as its decoder reads
    // them one after another (JpegScans::addPiece); none for any other compression.
    [[nodiscard]] JpegScans jpegScans() const;

private:
    QByteArray data_;
    std::vector<Entry> entries_;
    bool bigEndian_ = false;
    qsizetype at_ = 0;
    qsizetype nextAt_ = 0;
};

}  // namespace pictures
