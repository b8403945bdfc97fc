#include "platform/pictures/tiff/tiff_tags.h"

#include "platform/pictures/tiff/tiff_directory.h"

#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace pictures {

namespace {

using Entry = TiffDirectory::Entry;

constexpr quint16 kByte = 1;
constexpr quint16 kShort = 3;
constexpr quint16 kLong = 4;

// How many values a kept tag may have.
enum class Most { One, ASample, APiece, Two, Three, Six, Palette, Any };

struct KeptTag {
    quint16 tag;
    Most most;
};

// The tags that lay out the pixels and colour them, as the decoder and its colour conversions read
// them.
constexpr KeptTag kKeptTags[] = {
    {TiffDirectory::kImageWidth, Most::One},
    {TiffDirectory::kImageLength, Most::One},
    {TiffDirectory::kBitsPerSample, Most::ASample},
    // Once a value a sample.
    {TiffDirectory::kCompression, Most::ASample},
    {262, Most::One},  // photometric interpretation: the colour model
    {266, Most::One},  // fill order of the bits
    {TiffDirectory::kStripOffsets, Most::APiece},
    {274, Most::One},  // orientation
    {TiffDirectory::kSamplesPerPixel, Most::One},
    {TiffDirectory::kRowsPerStrip, Most::One},
    {TiffDirectory::kStripByteCounts, Most::APiece},
    {282, Most::One},  // resolution across
    {283, Most::One},  // and down
    {TiffDirectory::kPlanarConfig, Most::One},
    {292, Most::One},  // fax coding options
    {293, Most::One},
    {296, Most::One},  // resolution unit
    {317, Most::One},  // predictor
    {318, Most::Two},  // white point, of CIE L*a*b* pixels
    {320, Most::Palette},
    {TiffDirectory::kTileWidth, Most::One},
    {TiffDirectory::kTileLength, Most::One},
    {TiffDirectory::kTileOffsets, Most::APiece},
    {TiffDirectory::kTileByteCounts, Most::APiece},
    {332, Most::One},      // ink set
    {338, Most::ASample},  // extra samples: alpha
    {339, Most::ASample},  // sample format
    {347, Most::Any},      // JPEG tables, shared by every piece
    {529, Most::Three},    // YCbCr coefficients
    {530, Most::Two},      // YCbCr subsampling
    {531, Most::One},      // YCbCr positioning
    {532, Most::Six},      // reference black and white
    {32995, Most::One},    // matteing: alpha, as older files tell it
};

// The compressions decoded: none, the fax codings (modified Huffman, Group 3, Group 4), LZW, JPEG,
// Deflate (both numbers) and PackBits.
constexpr quint32 kDecodedCompressions[] = {1, 2, 3, 4, 5, 7, 8, 32773, 32946};

const KeptTag* keptTag(quint16 tag) {
    const auto kept =
        std::find_if(std::begin(kKeptTags), std::end(kKeptTags),
                     [tag](const KeptTag& candidate) { return candidate.tag == tag; });
    return kept == std::end(kKeptTags) ? nullptr : kept;
}

std::int64_t mostValues(const KeptTag& kept, const TiffDirectory& directory) {
    switch (kept.most) {
        case Most::One:
            return 1;
        case Most::ASample:
            return directory.value(TiffDirectory::kSamplesPerPixel, 1);
        case Most::APiece:
            return directory.pieces();
        case Most::Two:
            return 2;
        case Most::Three:
            return 3;
        case Most::Six:
            return 6;
        case Most::Palette:
            // Three colours of each value a sample of its bits may take.
            return std::int64_t(3)
                   << std::min<quint32>(16, directory.value(TiffDirectory::kBitsPerSample, 1));
        case Most::Any:
            break;
    }
    return std::numeric_limits<std::int64_t>::max();
}

// Whether the offsets or byte counts of the pieces can be read, and are of a type the decoder
// reads them as, so that the pieces counted are those it decodes.
bool isPieceArray(const Entry* entry) {
    return entry == nullptr || (entry->readable && (entry->type == kByte || entry->type == kShort ||
                                                    entry->type == kLong));
}

// Whether the picture of `directory`, in `size` bytes, is decoded at a cost its size declares.
bool decodes(const TiffDirectory& directory, qsizetype size) {
    const quint32 compression = directory.value(TiffDirectory::kCompression, 1);
    if (std::find(std::begin(kDecodedCompressions), std::end(kDecodedCompressions), compression) ==
        std::end(kDecodedCompressions)) {
        return false;
    }
    const quint32 samples = directory.value(TiffDirectory::kSamplesPerPixel, 1);
    if (samples == 0 || samples > TiffTags::kMostSamples) return false;
    if (directory.tiled()) {
        const quint32 across = directory.value(TiffDirectory::kTileWidth);
        const quint32 down = directory.value(TiffDirectory::kTileLength);
        if (across == 0 || down == 0 || across % 16 != 0 || down % 16 != 0) return false;
    }
    if (directory.pieces() > TiffTags::kMostPieces) return false;
    const bool tiled = directory.tiled();
    const Entry* offsets =
        directory.find(tiled ? TiffDirectory::kTileOffsets : TiffDirectory::kStripOffsets);
    const Entry* counts =
        directory.find(tiled ? TiffDirectory::kTileByteCounts : TiffDirectory::kStripByteCounts);
    if (offsets == nullptr || !isPieceArray(offsets) || !isPieceArray(counts)) return false;
    // Uncompressed pieces the decoder reads by the rows they hold.
    if (counts == nullptr) return compression == TiffDirectory::kUncompressed;
    std::int64_t total = 0;
    for (const auto& [offset, bytes] : directory.pieceSpans()) {
        total += bytes;
        if (std::int64_t(offset) + bytes > size || total > size) return false;
    }
    return true;
}

void putLong(char* at, quint32 value, bool bigEndian) {
    if (bigEndian) {
        qToBigEndian(value, at);
    } else {
        qToLittleEndian(value, at);
    }
}

}  // namespace

QByteArray TiffTags::kept(const QByteArray& data) {
    if (!data.startsWith(QByteArrayView("II*\0", 4)) &&
        !data.startsWith(QByteArrayView("MM\0*", 4))) {
        return data;
    }
    const TiffDirectory directory = TiffDirectory::read(data);
    if (!decodes(directory, data.size())) return {};
    const bool bigEndian = directory.bigEndian();

    // The first entry of each kept tag, in the order the directory holds them.
    std::vector<std::pair<const Entry*, const KeptTag*>> kept;
    for (const Entry& entry : directory.entries()) {
        const KeptTag* tag = keptTag(entry.tag);
        if (tag != nullptr && std::none_of(kept.begin(), kept.end(), [&](const auto& other) {
                return other.second == tag;
            })) {
            kept.emplace_back(&entry, tag);
        }
    }

    QByteArray entries;
    bool changed = (directory.nextAt() - directory.at() - 2) / 12 != qsizetype(kept.size());
    for (const auto& [entry, tag] : kept) {
        const auto count =
            quint32(std::min<std::int64_t>(entry->count, mostValues(*tag, directory)));
        QByteArray bytes = data.mid(entry->at, 12);
        if (count != entry->count) {
            changed = true;
            putLong(bytes.data() + 4, count, bigEndian);
            // Values that now fit in the entry are held in it.
            const qsizetype valueBytes = qsizetype(count) * entry->valueBytes;
            if (valueBytes <= 4) {
                bytes.replace(8, 4, data.mid(entry->valuesAt, valueBytes).leftJustified(4, '\0'));
            }
        }
        entries += bytes;
    }
    const bool last = data.mid(directory.nextAt(), 4) == QByteArray(4, '\0');
    if (!changed && last) return data;

    QByteArray rewritten = data;
    if (rewritten.size() % 2 != 0) rewritten.append('\0');
    QByteArray field(4, '\0');
    putLong(field.data(), quint32(rewritten.size()), bigEndian);
    rewritten.replace(4, 4, field);
    QByteArray count(2, '\0');
    if (bigEndian) {
        qToBigEndian(quint16(kept.size()), count.data());
    } else {
        qToLittleEndian(quint16(kept.size()), count.data());
    }
    return rewritten + count + entries + QByteArray(4, '\0');
}

}  // namespace pictures
