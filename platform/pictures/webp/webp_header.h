#pragma once

#include <QByteArray>
#include <QSize>

#include <optional>

namespace pictures {

// What a WebP's header says, read by libwebp from its first chunks alone. The platform's
// decoder makes an animation's whole canvas as soon as it is asked the picture's size or
// layout, before any share of the decoding budget is taken for it: the reader asks this
// instead, so that the canvas is made only once the decode's share counts it.
struct WebpHeader {
    // The picture's size, or an animation's canvas.
    QSize size;
    bool alpha = false;
    bool animation = false;

    // The header of `data`; nothing for bytes that are no WebP libwebp reads.
    [[nodiscard]] static std::optional<WebpHeader> read(const QByteArray& data);
};

}  // namespace pictures
