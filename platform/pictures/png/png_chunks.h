#pragma once

#include <QByteArray>

#include <cstdint>

namespace pictures {

// What the chunks of a PNG say, read from their headers alone: each chunk's length and type
// lead to the next without its data being looked at, so that a walk costs a few bytes a chunk
// however much a chunk claims to hold.
class PngChunks {
public:
    // `data` as the decoders are to read it: the chunks that make its picture (its header,
    // palette, transparency and picture data, and any other critical chunk, which the decoders
    // refuse as they did), up to its end chunk. The ancillary chunks (texts, compressed or not,
    // colour profiles, suggested palettes, times, a maker's own) are left out: the app shows
    // none of them, and a decoder inflates and keeps them whether or not anyone reads them. Where
    // the bytes end before the end chunk and outside the picture data, the whole chunks are
    // followed by an end chunk: a chunk that says it holds more bytes than are left (a file cut
    // off, or one made to cost its reader a pass over bytes that are not there) is left out, and
    // the picture before it decodes, as it does where a file ends after its last whole chunk.
    // Picture data cut off (a download under way) is left as it is: the decoders read it as it
    // comes and stop where it ends. `data` itself, not a copy, where nothing is left out.
    [[nodiscard]] static QByteArray kept(const QByteArray& data);
    // The bytes the picture data of the PNG `data` inflates to, as its header declares them:
    // a filter byte and the samples of each row (of each pass's rows, interlaced); -1 for bytes
    // that are no PNG.
    [[nodiscard]] static std::int64_t inflatedBytes(const QByteArray& data);
    // Whether `data` is a PNG of RGB samples of 16 bits with a transparent colour (a tRNS chunk
    // before the picture data), which the platform's decoder shows translucent from memory it
    // has not written.
    [[nodiscard]] static bool isWideRgbWithTransparentColour(const QByteArray& data);
};

}  // namespace pictures
