/*
 * Builds little-endian TIFF files in which every strip or tile repeats one given block of bytes.
 * The constructor works out how many pieces the layout needs and sets the layout tags. set,
 * setBytes and remove then change entries, and the other setters ask for shared piece offsets,
 * entries of unknown tags or repeated directories. bytes() writes the header, the pieces, any
 * entry data too long for its field, and then the directory copies, filling in the first
 * directory's offset last.
 */
#include "standin/FlatTiff.h"

#include "standin/ByteOrder.h"

#include <QtEndian>

#include <algorithm>

namespace standin {

namespace {

constexpr quint8 kLevel = 150;

// TIFF's tags for the picture's layout.
enum : quint16 {
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kStripOffsets = 273,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kExtraSamples = 338,
};

// The bytes one value of a type takes; a Rational's values come in pairs, which is why bytes()
// halves its count.
int bytesOf(FlatTiff::Type type) {
    switch (type) {
        case FlatTiff::Type::Short:
            return 2;
        case FlatTiff::Type::Long:
        case FlatTiff::Type::Rational:
            return 4;
        default:
            return 1;
    }
}

// An entry's 12 bytes: its tag, type, count and its values or where they lie.
QByteArray entry(quint16 tag, FlatTiff::Type type, quint32 count, const QByteArray& field) {
    // The field is cut or zero-padded to exactly 4 bytes, so each entry is 12 bytes.
    return littleEndian(tag, 2) + littleEndian(quint16(type), 2) + littleEndian(count, 4) +
           field.leftJustified(4, '\0', true);
}

void padToWord(QByteArray& bytes) {
    // Pieces and out-of-line data start at even offsets, as TIFF offsets must.
    if (bytes.size() % 2 != 0) bytes.append('\0');
}

}  // namespace

FlatTiff::FlatTiff(QSize size, int rowsPerStrip, QSize tile, const QByteArray& piece,
                   int compression)
    : piece_(piece), tiled_(!tile.isEmpty()) {
    // A rowsPerStrip of 0 or less makes one strip of the whole height.
    const int rows = rowsPerStrip > 0 ? std::min(rowsPerStrip, size.height()) : size.height();
    const auto across = [](int length, int piece) { return (length + piece - 1) / piece; };
    // Every piece repeats piece_, so only their number is kept. For example, 100 x 50 pixels in
    // 16-row strips make 4 strips, the last only partly used. In 32 x 32 tiles they make 4 x 2 = 8
    // tiles.
    pieces_ = tiled_ ? across(size.width(), tile.width()) * across(size.height(), tile.height())
                     : across(size.height(), rows);
    set(kImageWidth, Type::Long, {quint32(size.width())});
    set(kImageLength, Type::Long, {quint32(size.height())});
    set(kBitsPerSample, Type::Short, {8});
    set(kCompression, Type::Short, {quint32(compression)});
    set(kPhotometric, Type::Short, {1});
    set(kSamplesPerPixel, Type::Short, {1});
    if (tiled_) {
        set(kTileWidth, Type::Long, {quint32(tile.width())});
        set(kTileLength, Type::Long, {quint32(tile.height())});
    } else {
        set(kRowsPerStrip, Type::Long, {quint32(rows)});
    }
}

FlatTiff FlatTiff::grey(QSize size, int rowsPerStrip, QSize tile, int samples) {
    const int rows = rowsPerStrip > 0 ? std::min(rowsPerStrip, size.height()) : size.height();
    const QSize piece = tile.isEmpty() ? QSize(size.width(), rows) : tile;
    // One piece is a full strip or tile of kLevel samples, `samples` to a pixel, uncompressed
    // (compression 1).
    FlatTiff tiff(size, rowsPerStrip, tile,
                  QByteArray(qsizetype(piece.width()) * piece.height() * samples, char(kLevel)), 1);
    if (samples > 1) {
        tiff.set(kSamplesPerPixel, Type::Short, {quint32(samples)});
        tiff.set(kBitsPerSample, Type::Short, std::vector<quint32>(std::size_t(samples), 8));
        // Each sample past the first is declared an extra sample of kind 0.
        tiff.set(kExtraSamples, Type::Short, std::vector<quint32>(std::size_t(samples) - 1, 0));
    }
    return tiff;
}

FlatTiff FlatTiff::jpeg(QSize size, const QByteArray& piece, int rowsPerStrip, QSize tile) {
    // Compression 7 marks the pieces as JPEG; each piece is `piece` as given.
    return {size, rowsPerStrip, tile, piece, 7};
}

FlatTiff& FlatTiff::set(quint16 tag, Type type, std::vector<quint32> values) {
    // Setting a tag again replaces its entry. The map keeps tags in rising order, the order the
    // directory is written in.
    entries_[tag] = {type, std::move(values), {}};
    return *this;
}

FlatTiff& FlatTiff::setBytes(quint16 tag, const QByteArray& bytes) {
    entries_[tag] = {Type::Undefined, {}, bytes};
    return *this;
}

FlatTiff& FlatTiff::remove(quint16 tag) {
    entries_.erase(tag);
    return *this;
}

FlatTiff& FlatTiff::piecesAtOneOffset() {
    atOneOffset_ = true;
    return *this;
}

FlatTiff& FlatTiff::unknownTags(int count, int longs) {
    unknownTags_ = count;
    unknownLongs_ = longs;
    return *this;
}

FlatTiff& FlatTiff::moreDirectories(int count) {
    moreDirectories_ = count;
    return *this;
}

QByteArray FlatTiff::bytes() const {
    QByteArray bytes("II*\0\0\0\0\0", 8);
    std::vector<quint32> offsets;
    std::vector<quint32> counts;
    for (int piece = 0; piece < pieces_; ++piece) {
        // With piecesAtOneOffset, only the first piece is written, and every later offset points
        // at it.
        if (piece == 0 || !atOneOffset_) {
            padToWord(bytes);
            offsets.push_back(quint32(bytes.size()));
            bytes += piece_;
        } else {
            offsets.push_back(offsets.front());
        }
        counts.push_back(quint32(piece_.size()));
    }
    // The copy keeps bytes() const and repeatable. The offsets and byte counts made here replace
    // any entries set for those tags.
    std::map<quint16, Entry> entries = entries_;
    entries[tiled_ ? kTileOffsets : kStripOffsets] = {Type::Long, offsets, {}};
    entries[tiled_ ? kTileByteCounts : kStripByteCounts] = {Type::Long, counts, {}};

    // Each entry's field: its values where they fit, else where they lie, after the pieces.
    std::map<quint16, QByteArray> fields;
    for (const auto& [tag, value] : entries) {
        QByteArray data = value.bytes;
        for (const quint32 number : value.values) data += littleEndian(number, bytesOf(value.type));
        if (data.size() <= 4) {
            fields[tag] = data;
            continue;
        }
        padToWord(bytes);
        fields[tag] = littleEndian(quint32(bytes.size()), 4);
        bytes += data;
    }
    // With at most one unknown Long, the value sits in the field as zero. With more, the field
    // points at that many zero Longs written after the other data.
    QByteArray unknownField = littleEndian(0, 4);
    if (unknownLongs_ > 1) {
        padToWord(bytes);
        unknownField = littleEndian(quint32(bytes.size()), 4);
        bytes += QByteArray(qsizetype(unknownLongs_) * 4, '\0');
    }

    // The entry count includes the unknown tags, which are written after the sorted entries.
    QByteArray directory = littleEndian(quint32(entries.size()) + quint32(unknownTags_), 2);
    for (const auto& [tag, value] : entries) {
        // For raw bytes the count is their length; for Rationals, two values make one.
        const auto count = value.bytes.isEmpty() ? quint32(value.values.size()) /
                                                       (value.type == Type::Rational ? 2 : 1)
                                                 : quint32(value.bytes.size());
        directory += entry(tag, value.type, count, fields[tag]);
    }
    for (int unknown = 0; unknown < unknownTags_; ++unknown) {
        directory += entry(quint16(kFirstUnknownTag + unknown), Type::Long, quint32(unknownLongs_),
                           unknownField);
    }
    padToWord(bytes);
    // The header's first-directory offset can only be filled in now, once everything before the
    // directory is written.
    qToLittleEndian(quint32(bytes.size()), bytes.data() + 4);
    for (int more = 0; more <= moreDirectories_; ++more) {
        // Each copy is the directory plus a 4-byte link, so the next copy starts right after it;
        // the last copy links to 0.
        const qsizetype next = bytes.size() + directory.size() + 4;
        bytes += directory + littleEndian(more < moreDirectories_ ? quint32(next) : 0, 4);
    }
    return bytes;
}

}  // namespace standin
