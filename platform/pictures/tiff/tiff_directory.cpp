/*
 * Parses the header and the first directory of a TIFF held in a byte array, and answers questions
 * about the picture from the entries it records. read() checks the byte-order mark and that the
 * whole directory and the four-byte offset after it lie within the bytes; a directory it gives up
 * on has no entries, so every query then returns its default. find() and value() look up single
 * entries. pieces() counts strips or tiles from the layout tags, pieceSpans() pairs offsets with
 * byte counts up to that count, and jpegScans() hands each span that lies within the bytes to
 * JpegScans.
 */
#include "platform/pictures/tiff/tiff_directory.h"

#include <QtEndian>

#include <algorithm>

namespace pictures {

namespace {

// The header is two byte-order bytes, two magic bytes and a four-byte directory offset; an entry
// is a two-byte tag and type, a four-byte count, then four bytes of values or of their offset.
constexpr qsizetype kHeaderBytes = 8;
constexpr qsizetype kEntryBytes = 12;

// The bytes of a value of each type the format defines (BYTE, ASCII, SHORT, LONG, RATIONAL,
// their signed kinds, UNDEFINED, FLOAT, DOUBLE, IFD); 0 for any other.
int valueBytesOf(quint16 type) {
    // Indexed by type code, so index 0 and any code from 14 upward give 0.
    static constexpr int kBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < std::size(kBytes) ? kBytes[type] : 0;
}

// No bounds check is made here; the callers in this file first make sure the two bytes lie within
// `data`.
quint32 wordAt(const QByteArray& data, qsizetype at, bool bigEndian) {
    const char* bytes = data.constData() + at;
    return bigEndian ? qFromBigEndian<quint16>(bytes) : qFromLittleEndian<quint16>(bytes);
}

quint32 longAt(const QByteArray& data, qsizetype at, bool bigEndian) {
    const char* bytes = data.constData() + at;
    return bigEndian ? qFromBigEndian<quint32>(bytes) : qFromLittleEndian<quint32>(bytes);
}

}  // namespace

TiffDirectory TiffDirectory::read(const QByteArray& data) {
    TiffDirectory directory;
    const bool little = data.startsWith(QByteArrayView("II*\0", 4));
    if (!little && !data.startsWith(QByteArrayView("MM\0*", 4))) return directory;
    if (data.size() < kHeaderBytes) return directory;
    const bool bigEndian = !little;
    // For a little-endian file whose directory follows the header, these four bytes read 8, the
    // smallest offset accepted.
    const qsizetype at = longAt(data, 4, bigEndian);
    if (at < kHeaderBytes || at + 2 > data.size()) return directory;
    const qsizetype count = wordAt(data, at, bigEndian);
    // With 10 entries at offset 8, the directory needs 8 + 2 + 120 + 4 = 134 bytes; the cap on
    // count keeps count * 12 small.
    if (count > kMostEntries || at + 2 + count * kEntryBytes + 4 > data.size()) return directory;
    directory.data_ = data;
    directory.bigEndian_ = bigEndian;
    directory.at_ = at;
    // The four bytes at nextAt_ hold the offset of the next directory; read() checks only that
    // they fit.
    directory.nextAt_ = at + 2 + count * kEntryBytes;
    for (qsizetype index = 0; index < count; ++index) {
        Entry entry;
        entry.at = at + 2 + index * kEntryBytes;
        entry.tag = quint16(wordAt(data, entry.at, bigEndian));
        entry.type = quint16(wordAt(data, entry.at + 2, bigEndian));
        entry.count = longAt(data, entry.at + 4, bigEndian);
        entry.valueBytes = valueBytesOf(entry.type);
        // Widened to 64 bits, because a count near 2^32 times 8 bytes would overflow 32 bits.
        const qint64 bytes = qint64(entry.count) * entry.valueBytes;
        // Two SHORTs fill exactly 4 bytes and sit in the entry itself; three SHORTs (6 bytes) are
        // read from the offset instead.
        entry.valuesAt = bytes <= 4 ? entry.at + 8 : longAt(data, entry.at + 8, bigEndian);
        // An undefined type has valueBytes 0 and is never readable, whatever its count.
        entry.readable = entry.valueBytes > 0 && entry.valuesAt + bytes <= data.size();
        directory.entries_.push_back(entry);
    }
    return directory;
}

const TiffDirectory::Entry* TiffDirectory::find(quint16 tag) const {
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [tag](const Entry& candidate) { return candidate.tag == tag; });
    return entry == entries_.end() ? nullptr : &*entry;
}

quint32 TiffDirectory::value(quint16 tag, quint32 otherwise, quint32 index) const {
    const Entry* entry = find(tag);
    // Gives `otherwise` for a missing tag, unreadable values, an index past the count, or a type
    // other than BYTE, SHORT or LONG.
    if (entry == nullptr || !entry->readable || index >= entry->count) return otherwise;
    const qsizetype at = entry->valuesAt + qsizetype(index) * entry->valueBytes;
    switch (entry->type) {
        case 1:
            return quint8(data_[at]);
        case 3:
            return wordAt(data_, at, bigEndian_);
        case 4:
            return longAt(data_, at, bigEndian_);
        default:
            return otherwise;
    }
}

std::int64_t TiffDirectory::pieces() const {
    const std::int64_t width = value(kImageWidth);
    const std::int64_t length = value(kImageLength);
    // Planar configuration 2 stores each sample in its own plane, so the pieces are counted once
    // per sample.
    const std::int64_t planes = value(kPlanarConfig, 1) == 2 ? value(kSamplesPerPixel, 1) : 1;
    if (tiled()) {
        const std::int64_t across = value(kTileWidth);
        const std::int64_t down = value(kTileLength);
        if (across == 0 || down == 0) return 0;
        // A 1000 x 600 picture in 256 x 256 tiles is 4 across by 3 down, 12 tiles; with 3 planes,
        // 36.
        return (width + across - 1) / across * ((length + down - 1) / down) * planes;
    }
    // Without a number of rows a strip, the picture is one strip.
    const std::int64_t rows = value(kRowsPerStrip, 0xffffffff);
    if (rows == 0) return 0;
    // 600 rows at 64 rows a strip is (600 + 63) / 64 = 10 strips.
    return (rows == 0xffffffff ? 1 : (length + rows - 1) / rows) * planes;
}

std::vector<std::pair<quint32, quint32>> TiffDirectory::pieceSpans() const {
    const Entry* offsets = find(tiled() ? kTileOffsets : kStripOffsets);
    const Entry* counts = find(tiled() ? kTileByteCounts : kStripByteCounts);
    std::vector<std::pair<quint32, quint32>> spans;
    if (offsets == nullptr || counts == nullptr || !offsets->readable || !counts->readable) {
        return spans;
    }
    // Never more spans than the picture needs, nor more than either array holds.
    const std::int64_t given =
        std::min({pieces(), std::int64_t(offsets->count), std::int64_t(counts->count)});
    const auto valueOf = [this](const Entry& entry, std::int64_t index) {
        const qsizetype at = entry.valuesAt + qsizetype(index) * entry.valueBytes;
        return entry.valueBytes == 1   ? quint32(quint8(data_[at]))
               : entry.valueBytes == 2 ? wordAt(data_, at, bigEndian_)
                                       : longAt(data_, at, bigEndian_);
    };
    spans.reserve(std::size_t(given));
    for (std::int64_t piece = 0; piece < given; ++piece) {
        spans.emplace_back(valueOf(*offsets, piece), valueOf(*counts, piece));
    }
    return spans;
}

JpegScans TiffDirectory::jpegScans() const {
    JpegScans scans;
    if (value(kCompression) != kJpeg) return scans;
    for (const auto& [offset, bytes] : pieceSpans()) {
        // A span that runs past the end of the bytes is dropped, and the remaining spans are still
        // read.
        if (qint64(offset) + bytes > data_.size()) continue;
        scans.addPiece(JpegScans::read(QByteArray::fromRawData(data_.constData() + offset, bytes)));
    }
    return scans;
}

}  // namespace pictures
