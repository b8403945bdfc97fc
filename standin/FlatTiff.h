#pragma once

#include <QByteArray>
#include <QSize>

#include <cstdint>
#include <map>
#include <vector>

namespace standin {

// Grey TIFFs of one level, written tag by tag (little-endian): one directory, its pieces (strips,
// or tiles once a tile size is set) all alike. A decoder reads every tag a directory holds and
// keeps the values of those it does not know, and decodes every piece the directory names, so
// that a few bytes of directory cost a client far more than the picture they hold.
class FlatTiff {
public:
    enum class Type : quint16 {
        Byte = 1,
        Ascii = 2,
        Short = 3,
        Long = 4,
        Rational = 5,
        Undefined = 7
    };
    // The first tag the unknown tags take: past every tag the decoders know.
    static constexpr quint16 kFirstUnknownTag = 60000;

    // Grey pixels of 8 bits of `size`, uncompressed, in strips of `rowsPerStrip` rows (all of them
    // in one strip for 0), or in tiles of `tile` where it is not empty; each pixel followed by
    // `samples` - 1 samples more, of no stated meaning.
    [[nodiscard]] static FlatTiff grey(QSize size, int rowsPerStrip = 0, QSize tile = {},
                                       int samples = 1);
    // Grey pixels of `size` compressed as JPEG, each strip of `rowsPerStrip` rows (all of them for
    // 0), or each tile of `tile` where it is not empty, the JPEG `piece`.
    [[nodiscard]] static FlatTiff jpeg(QSize size, const QByteArray& piece, int rowsPerStrip = 0,
                                       QSize tile = {});

    // Sets `tag` to `values` of `type` (a rational as its numerator and denominator).
    FlatTiff& set(quint16 tag, Type type, std::vector<quint32> values);
    // Sets `tag` to `bytes`, as JPEGTables or an ICC profile holds them.
    FlatTiff& setBytes(quint16 tag, const QByteArray& bytes);
    FlatTiff& remove(quint16 tag);
    // Every piece at the offset of the first, where they would follow each other.
    FlatTiff& piecesAtOneOffset();
    // Adds `count` tags no decoder knows, from kFirstUnknownTag on, each of `longs` LONGs, all at
    // one offset where they do not fit in their entry.
    FlatTiff& unknownTags(int count, int longs);
    // Adds `count` directories after the first, each naming what it names.
    FlatTiff& moreDirectories(int count);

    [[nodiscard]] QByteArray bytes() const;

private:
    struct Entry {
        Type type;
        std::vector<quint32> values;
        QByteArray bytes;
    };

    // Pieces of `piece` for a picture of `size` in strips of `rowsPerStrip` rows or tiles of
    // `tile`, of compression `compression`.
    FlatTiff(QSize size, int rowsPerStrip, QSize tile, const QByteArray& piece, int compression);

    std::map<quint16, Entry> entries_;
    QByteArray piece_;
    int pieces_ = 0;
    bool tiled_ = false;
    bool atOneOffset_ = false;
    int unknownTags_ = 0;
    int unknownLongs_ = 0;
    int moreDirectories_ = 0;
};

}  // namespace standin
