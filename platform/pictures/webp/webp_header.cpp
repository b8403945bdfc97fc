/*
 * Fills a WebpHeader from libwebp's feature probe of the data's leading bytes; any status other
 * than OK gives no header.
 */
#include "platform/pictures/webp/webp_header.h"

#include <webp/decode.h>

namespace pictures {

std::optional<WebpHeader> WebpHeader::read(const QByteArray& data) {
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(reinterpret_cast<const std::uint8_t*>(data.constData()),
                        std::size_t(data.size()), &features) != VP8_STATUS_OK) {
        return std::nullopt;
    }
    return WebpHeader{QSize(features.width, features.height), features.has_alpha != 0,
                      features.has_animation != 0};
}

}  // namespace pictures
