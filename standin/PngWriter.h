#pragma once

#include <QByteArray>
#include <QSize>

namespace standin {

// PNG files written chunk by chunk, for what a decoder must do beside the picture they declare:
// texts compressed a thousandfold, which a decoder inflates whether or not anyone reads them;
// picture data whose zlib stream goes on past the last row.
class PngWriter {
public:
    // A chunk of `type` holding `data`, with its check.
    [[nodiscard]] static QByteArray chunk(const char* type, const QByteArray& data);
    // `png` with `count` compressed text chunks (zTXt, or iTXt where `international`), each
    // inflating to `inflatedBytes` of one letter, before its picture data or, `afterData`, after.
    [[nodiscard]] static QByteArray withCompressedTexts(const QByteArray& png, int count,
                                                        qsizetype inflatedBytes,
                                                        bool international = false,
                                                        bool afterData = false);
    // A grey PNG of `size` pixels of one level whose zlib stream holds its rows and then
    // `zerosAfter` more bytes of zeros, in one picture data chunk.
    [[nodiscard]] static QByteArray withDataPastRows(QSize size, qint64 zerosAfter);
    // `png` (of one picture data chunk) with its picture data split into chunks of `bytes`
    // bytes each.
    [[nodiscard]] static QByteArray withDataSplit(const QByteArray& png, qsizetype bytes);
};

}  // namespace standin
