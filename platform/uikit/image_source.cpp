/*
 * Turns encoded image bytes into images, one frame at a time. createWithData probes the bytes once
 * to fix the type, the frame count and the orientation, and for GIFs reads the blocks for frame
 * delays and the loop count. createImageAtIndex decodes on demand with a reader kept between calls
 * under a mutex. A reader holding a decoding-budget share is handed to the budget under a key and
 * taken back at the next call or in the destructor. readFrames walks the frames with a reader of
 * its own and shares none of that state.
 */
#include "platform/uikit/image_source.h"

#include "platform/pictures/decoding_budget.h"
#include "platform/pictures/gif/gif_blocks.h"
#include "platform/pictures/image_reader.h"
#include "platform/uikit/image.h"

#include <utility>

namespace ui {

namespace {

// Maps the reader's format name to a type identifier; an unknown format "xyz" becomes
// "public.xyz".
QString typeFor(const QByteArray& format) {
    if (format == "gif") return ImageSource::kTypeGIF;
    if (format == "png") return ImageSource::kTypePNG;
    if (format == "jpeg" || format == "jpg") return ImageSource::kTypeJPEG;
    if (format == "bmp") return ImageSource::kTypeBMP;
    if (format == "tif" || format == "tiff") return ImageSource::kTypeTIFF;
    if (format == "webp") return ImageSource::kTypeWebP;
    return QStringLiteral("public.") + QString::fromLatin1(format);
}

// The EXIF number of the turn the reader says the pixels need.
int exifOrientation(QImageIOHandler::Transformations transformation) {
    switch (transformation) {
        case QImageIOHandler::TransformationMirror:
            return 2;
        case QImageIOHandler::TransformationRotate180:
            return 3;
        case QImageIOHandler::TransformationFlip:
            return 4;
        case QImageIOHandler::TransformationFlipAndRotate90:
            return 5;
        case QImageIOHandler::TransformationRotate90:
            return 6;
        case QImageIOHandler::TransformationMirrorAndRotate90:
            return 7;
        case QImageIOHandler::TransformationRotate270:
            return 8;
        // No transformation, and any not listed, count as upright (1).
        default:
            return 1;
    }
}

}  // namespace

ImageSource::ImageSource(QByteArray data) : data_(std::move(data)) {}

ImageSource::~ImageSource() {
    // A nonzero key means the budget still holds this source's reader, so it is taken back here to
    // release it.
    if (keptReader_ != 0) (void)pictures::DecodingBudget::takeBack(keptReader_);
}

std::shared_ptr<ImageSource> ImageSource::createWithData(const QByteArray& data) {
    if (data.isEmpty()) return nullptr;
    auto source = std::shared_ptr<ImageSource>(new ImageSource(data));
    pictures::ImageReader probe(source->data_);
    if (!probe.canRead()) return nullptr;
    source->type_ = typeFor(probe.format());
    if (source->type_ == kTypeGIF) {
        // Only GIFs count frames from their blocks; every other type counts as one frame with the
        // probe's orientation.
        source->readGifBlocks();
    } else {
        source->count_ = 1;
        source->orientation_ = exifOrientation(probe.transformation());
    }
    return source;
}

Size ImageSource::pixelSize() const {
    const QSize size = pictures::ImageReader(data_).size();
    if (!size.isValid()) return {};
    return {double(size.width()), double(size.height())};
}

void ImageSource::readGifBlocks() {
    const pictures::GifBlocks blocks = pictures::GifBlocks::read(data_);
    loopCount_ = blocks.loopCount;
    for (const pictures::GifBlocks::Frame& frame : blocks.frames) {
        FrameProperties properties;
        if (frame.delay) {
            const double seconds = *frame.delay / 100.0;
            properties.unclampedDelayTime = seconds;
            // Example: a delay of 1 hundredth gives 0.01 s, below 0.011, so delayTime is 0.1 while
            // unclampedDelayTime stays 0.01; a delay of 5 gives 0.05 for both. A frame without a
            // delay leaves both unset.
            properties.delayTime = seconds < 0.011 ? 0.1 : seconds;
        }
        frames_.push_back(properties);
    }
    count_ = frames_.size();
}

ImageSource::FrameProperties ImageSource::gifPropertiesAtIndex(std::size_t index) const {
    return index < frames_.size() ? frames_[index] : FrameProperties{};
}

std::shared_ptr<Image> ImageSource::createImageAtIndex(std::size_t index, double scale) const {
    if (index >= count_) return nullptr;
    std::lock_guard lock(decoderMutex_);
    // If the budget let the reader go, the pointer comes back empty and the check below restarts
    // from frame 0.
    if (keptReader_ != 0) {
        reader_ = std::static_pointer_cast<pictures::ImageReader>(
            pictures::DecodingBudget::takeBack(std::exchange(keptReader_, 0)));
    }
    // Frames build on the ones before them: decode forwards, from the start if need be.
    if (!reader_ || index < nextFrame_) {
        reader_ = std::make_shared<pictures::ImageReader>(data_);
        nextFrame_ = 0;
    }
    // The frames before it are gone past, not made.
    for (; nextFrame_ < index; ++nextFrame_) {
        // Example: asking for index 3 right after index 1 skips only frame 2. A failed skip drops
        // the reader so the next call starts over.
        if (!reader_->skip()) {
            reader_.reset();
            return nullptr;
        }
    }
    QImage frame = reader_->read();
    ++nextFrame_;
    if (frame.isNull()) {
        reader_.reset();
        return nullptr;
    }
    // Past the last frame the decoder would only be started again from the first.
    if (reader_->holdsShare()) {
        if (nextFrame_ < count_) {
            keptReader_ = pictures::DecodingBudget::keep(std::move(reader_));
        } else {
            reader_.reset();
        }
    }
    return Image::imageWithQImage(std::move(frame), scale);
}

void ImageSource::readFrames(
    double scale, const std::function<bool(std::size_t, std::shared_ptr<Image>)>& take) const {
    pictures::ImageReader reader(data_);
    for (std::size_t index = 0; index < count_; ++index) {
        auto frame = Image::imageWithQImage(reader.read(), scale);
        // No image, or false from take, ends the walk; the local reader is dropped and nothing is
        // kept.
        if (!frame || !take(index, std::move(frame))) return;
    }
}

}  // namespace ui
