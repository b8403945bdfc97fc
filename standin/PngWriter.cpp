#include "standin/PngWriter.h"

#include "standin/ByteOrder.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace standin {

namespace {

// `bytes` deflated as a zlib stream, handed over a megabyte at a time by `piece`, which gives
// the bytes of the piece at `at` of the whole `total`.
template <typename Piece>
QByteArray deflated(qint64 total, Piece piece) {
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    QByteArray out;
    QByteArray buffer(64 * 1024, '\0');
    constexpr qint64 kPiece = 1024 * 1024;
    for (qint64 at = 0; at < total || at == 0; at += kPiece) {
        QByteArray in = piece(at, std::min(kPiece, total - at));
        stream.next_in = reinterpret_cast<Bytef*>(in.data());
        stream.avail_in = uInt(in.size());
        const int flush = at + kPiece >= total ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            status = deflate(&stream, flush);
            out.append(buffer.constData(), buffer.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }
    deflateEnd(&stream);
    return out;
}

constexpr qsizetype kEndChunk = 12;

}  // namespace

QByteArray PngWriter::chunk(const char* type, const QByteArray& data) {
    const QByteArray typed = type + data;
    const auto check =
        quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
    return bigEndian(quint32(data.size())) + typed + bigEndian(check);
}

QByteArray PngWriter::withCompressedTexts(const QByteArray& png, int count, qsizetype inflatedBytes,
                                          bool international, bool afterData) {
    // A keyword and its end, then (iTXt) that it is compressed, the method, no language and no
    // translated keyword; (zTXt) the method.
    const QByteArray head =
        international ? QByteArray("Comment\0\1\0\0\0", 12) : QByteArray("Comment\0\0", 9);
    const QByteArray text = chunk(international ? "iTXt" : "zTXt",
                                  head + deflated(inflatedBytes, [](qint64, qint64 length) {
                                      return QByteArray(qsizetype(length), 'x');
                                  }));
    // After the header chunk, or before the end chunk.
    const qsizetype at = afterData ? png.size() - kEndChunk : 8 + 25;
    return QByteArray(png).insert(at, text.repeated(count));
}

QByteArray PngWriter::withDataPastRows(QSize size, qint64 zerosAfter) {
    // 8-bit grey, not interlaced: a filter byte and a byte a pixel for each row.
    const qint64 rows = qint64(size.height()) * (1 + size.width());
    QByteArray header = bigEndian(quint32(size.width())) + bigEndian(quint32(size.height()));
    header.append("\x08\x00\x00\x00\x00", 5);
    const QByteArray data = deflated(rows + zerosAfter, [](qint64, qint64 length) {
        return QByteArray(qsizetype(length), '\0');
    });
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", data) +
           chunk("IEND", {});
}

QByteArray PngWriter::withDataSplit(const QByteArray& png, qsizetype bytes) {
    const qsizetype at = png.indexOf("IDAT") - 4;
    if (at < 0 || bytes <= 0) return png;
    const auto length = qsizetype(qFromBigEndian<quint32>(png.constData() + at));
    const QByteArray data = png.mid(at + 8, length);
    QByteArray split = png.left(at);
    for (qsizetype from = 0; from < data.size(); from += bytes) {
        split += chunk("IDAT", data.mid(from, bytes));
    }
    return split + png.mid(at + 12 + length);
}

}  // namespace standin
