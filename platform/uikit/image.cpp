/*
 * Loads pictures from the bundle, from files or from bytes into shared Image objects, and paints
 * them plain, sliced into nine parts or tiled through a QPainter. Named loads go through two
 * process-wide maps under one mutex, and each Image builds its upright copy, its slices and its
 * kept drawings lazily under its own cacheMutex_. Painting first tries copyOneToOne, which copies
 * pixels that land exactly on device pixels. It then tries paintKept, which renders a size seen
 * twice once at device pixels, and last falls back to drawImage. Encoding and box blurring both
 * start from the upright pixels, and AnimatedImage shows and draws as its first frame.
 */
#include "platform/uikit/image.h"

#include "platform/foundation/sandbox.h"
#include "platform/pictures/scaling/row_bands.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>

namespace ui {

namespace {

// Guards both maps below; every find and emplace takes it, but files are read and decoded outside
// it, so two threads loading the same new path may each decode, and emplace keeps whichever entry
// was stored first.
std::mutex gNamedMutex;
// Loaded pictures by the path they were read from, and by the bundle and name asked for, so
// that a name asked for again (a reused row sets its icons anew) touches no file.
std::map<QString, std::shared_ptr<Image>> gNamed;
// Keyed by the resource path joined to the name exactly as asked, so "star" and "star.png" are
// separate keys that can share one Image through gNamed.
std::map<QString, std::shared_ptr<Image>> gNamedAsked;

// Compares only the text after the last dot, lower-cased, so "a.tar.PNG" counts and "a.png.bak"
// does not.
bool hasImageExtension(const QString& name) {
    static const QStringList extensions = {QStringLiteral("png"), QStringLiteral("jpg"),
                                           QStringLiteral("jpeg"), QStringLiteral("gif"),
                                           QStringLiteral("bmp")};
    return extensions.contains(QFileInfo(name).suffix().toLower());
}

double scaleFromFileName(const QString& path) {
    return QFileInfo(path).completeBaseName().endsWith(QLatin1String("@2x")) ? 2 : 1;
}

// Turns the transformation the reader reports into the orientation the stored pixels are in; any
// value not listed, including no transformation, is taken as Up.
ImageOrientation orientationFrom(QImageIOHandler::Transformations transformation) {
    switch (transformation) {
        case QImageIOHandler::TransformationMirror:
            return ImageOrientation::UpMirrored;
        case QImageIOHandler::TransformationRotate180:
            return ImageOrientation::Down;
        case QImageIOHandler::TransformationFlip:
            return ImageOrientation::DownMirrored;
        case QImageIOHandler::TransformationFlipAndRotate90:
            return ImageOrientation::LeftMirrored;
        case QImageIOHandler::TransformationRotate90:
            return ImageOrientation::Right;
        case QImageIOHandler::TransformationMirrorAndRotate90:
            return ImageOrientation::RightMirrored;
        case QImageIOHandler::TransformationRotate270:
            return ImageOrientation::Left;
        default:
            return ImageOrientation::Up;
    }
}

// The picture `reader` reads, upright as it records, at `scale`; nothing when it does not
// decode.
thread_local std::uint64_t tDecodes = 0;

// Counts each attempt on the calling thread before decoding, failures included, and gives nothing
// when readLast returns a null image.
std::shared_ptr<Image> imageFrom(pictures::ImageReader& reader, double scale) {
    ++tDecodes;
    const auto orientation = orientationFrom(reader.transformation());
    QImage pixels = reader.readLast();
    if (pixels.isNull()) return nullptr;
    return std::make_shared<Image>(std::move(pixels), scale, orientation);
}

// The four turned orientations are the ones for which size() swaps width and height.
bool isSideways(ImageOrientation orientation) {
    return orientation == ImageOrientation::Left || orientation == ImageOrientation::Right ||
           orientation == ImageOrientation::LeftMirrored ||
           orientation == ImageOrientation::RightMirrored;
}

// Divides sums of at most 256 boxes by the box with a multiply and a shift: exact for
// boxes below 4096 pixels, and several times cheaper than dividing every channel.
struct BoxDivider {
    // Computes (sum + box/2) / box, a rounded average, as a multiply by ceil-like 2^32/box plus
    // one and a shift; for box 3, half is 1 and a sum of 4 gives 5/3, which is 1.
    explicit BoxDivider(int box)
        : half(quint64(box / 2)), factor((quint64(1) << 32) / quint64(box) + 1) {}
    [[nodiscard]] quint32 operator()(quint64 sum) const {
        return quint32(((sum + half) * factor) >> 32);
    }
    quint64 half;
    quint64 factor;
};

// Byte c of a pixel read as one 32-bit word 0xAARRGGBB: 0 blue, 1 green, 2 red, 3 alpha.
quint32 channel(quint32 pixel, int c) {
    return (pixel >> (8 * c)) & 0xff;
}

// One pass of a box filter of width 2r+1 along each row, edges extended: a running sum
// over the row, padded at both ends with its edge pixels.
void horizontalBoxPass(const QImage& source, QImage& target, int radius) {
    // Expects a non-empty source (it reads in[0]) and a target of the same size that is a
    // different image.
    const int width = source.width();
    const BoxDivider divide(2 * radius + 1);
    // Holds radius copies of the first pixel, the row, then radius+1 copies of the last; the extra
    // copy is read as the entering pixel after the last output is written. For width 4 and radius
    // 1: p0 p0 p1 p2 p3 p3 p3.
    std::vector<quint32> padded(std::size_t(width + 2 * radius + 1));
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
        std::fill(padded.begin(), padded.begin() + radius, in[0]);
        std::copy(in, in + width, padded.begin() + radius);
        std::fill(padded.begin() + radius + width, padded.end(), in[width - 1]);
        quint64 sums[4] = {0, 0, 0, 0};
        // Seeds the window with padded[0..2r], the pixels from x-r to x+r for x = 0.
        for (int k = 0; k <= 2 * radius; ++k) {
            for (int c = 0; c < 4; ++c) sums[c] += channel(padded[std::size_t(k)], c);
        }
        auto* out = reinterpret_cast<quint32*>(target.scanLine(y));
        for (int x = 0; x < width; ++x) {
            quint32 value = 0;
            // Each rounded average is at most 255, so the four channels pack back into one word
            // without overlap.
            for (int c = 0; c < 4; ++c) value |= divide(sums[c]) << (8 * c);
            out[x] = value;
            // Slides the window one pixel right only after writing x, adding the pixel at x+r+1
            // and dropping the one at x-r.
            const quint32 entering = padded[std::size_t(x + 2 * radius + 1)];
            const quint32 leaving = padded[std::size_t(x)];
            for (int c = 0; c < 4; ++c) {
                sums[c] += channel(entering, c);
                sums[c] -= channel(leaving, c);
            }
        }
    }
}

// The same along each column, walking down the rows with one running sum per column
// and channel, so that every row is read in order.
void verticalBoxPass(const QImage& source, QImage& target, int radius) {
    const int width = source.width();
    const int height = source.height();
    const BoxDivider divide(2 * radius + 1);
    // Clamping the row index repeats the top and bottom rows beyond the edges, the vertical form
    // of the padding above.
    auto row = [&](int y) {
        return reinterpret_cast<const quint32*>(source.constScanLine(std::clamp(y, 0, height - 1)));
    };
    // Keeps one running sum per column and channel, laid out four per column.
    std::vector<quint64> sums(std::size_t(width) * 4, 0);
    // Seeds the sums with rows -r..r for y = 0; with radius 1 that is rows 0, 0 and 1.
    for (int k = -radius; k <= radius; ++k) {
        const quint32* in = row(k);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) sums[std::size_t(x) * 4 + c] += channel(in[x], c);
        }
    }
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<quint32*>(target.scanLine(y));
        // After row y is written the window moves to y+1: row y+r+1 enters and row y-r leaves,
        // both clamped.
        const quint32* entering = row(y + radius + 1);
        const quint32* leaving = row(y - radius);
        for (int x = 0; x < width; ++x) {
            quint64* sum = &sums[std::size_t(x) * 4];
            quint32 value = 0;
            for (int c = 0; c < 4; ++c) {
                value |= divide(sum[c]) << (8 * c);
                sum[c] += channel(entering[x], c);
                sum[c] -= channel(leaving[x], c);
            }
            out[x] = value;
        }
    }
}

}  // namespace

struct Image::Slices {
    // Rows top, middle, bottom; columns left, middle, right; upright pixels.
    QImage cells[3][3];
};

// A scale of zero, a negative scale or NaN fails the test and becomes 1.
Image::Image(QImage pixels, double scale, ImageOrientation orientation)
    : pixels_(pictures::ImageReader::drawingPixels(std::move(pixels))),
      scale_(scale > 0 ? scale : 1),
      orientation_(orientation) {}

Image::Image() = default;

Image::~Image() = default;

std::shared_ptr<Image> Image::imageNamed(const QString& name) {
    if (name.isEmpty()) return nullptr;
    const QString asked = ns::Bundle::resourcePath() + QLatin1Char('/') + name;
    {
        std::lock_guard lock(gNamedMutex);
        if (auto found = gNamedAsked.find(asked); found != gNamedAsked.end()) return found->second;
    }
    QStringList candidates;
    if (hasImageExtension(name)) {
        const QFileInfo info(name);
        const QString dir = info.path() == QLatin1String(".") ? QString() : info.path() + '/';
        const QString base = dir + info.completeBaseName();
        if (!base.endsWith(QLatin1String("@2x"))) candidates << base + "@2x." + info.suffix();
        candidates << name;
    } else {
        candidates << name + QStringLiteral("@2x.png") << name + QStringLiteral(".png");
    }
    for (const QString& candidate : candidates) {
        const QString path = ns::Bundle::pathForResource(candidate);
        if (path.isEmpty()) continue;
        {
            std::lock_guard lock(gNamedMutex);
            // A second name that resolves to an already loaded path shares its Image and also
            // records the new name.
            if (auto found = gNamed.find(path); found != gNamed.end()) {
                gNamedAsked.emplace(asked, found->second);
                return found->second;
            }
        }
        QFile file(path);
        // A file that cannot be opened or decoded moves the search on to the next candidate.
        if (!file.open(QIODevice::ReadOnly)) continue;
        // The scale comes from the file actually found, so the @2x file has scale 2 and the same
        // size in points as the plain one.
        auto image = imageWithData(file.readAll(), scaleFromFileName(path));
        if (!image) continue;
        std::lock_guard lock(gNamedMutex);
        gNamed.emplace(path, image);
        gNamedAsked.emplace(asked, image);
        return image;
    }
    return nullptr;
}

// Images already handed out live on through their shared pointers; the next imageNamed for any
// name reads files again.
void Image::clearNamedCache() {
    std::lock_guard lock(gNamedMutex);
    gNamed.clear();
    gNamedAsked.clear();
}

std::shared_ptr<Image> Image::imageWithContentsOfFile(const QString& path) {
    const QFileInfo info(path);
    QString chosen = path;
    if (!info.completeBaseName().endsWith(QLatin1String("@2x"))) {
        const QString retina =
            info.path() + '/' + info.completeBaseName() + QStringLiteral("@2x.") + info.suffix();
        if (QFileInfo(retina).isFile()) chosen = retina;
    }
    QFile file(chosen);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    return imageWithData(file.readAll(), scaleFromFileName(chosen));
}

// Reads the thread-local count imageFrom raises, so a cache hit in imageNamed leaves it unchanged.
std::uint64_t Image::decodesOnThisThread() {
    return tDecodes;
}

std::shared_ptr<Image> Image::imageWithData(const QByteArray& data, double scale,
                                            std::int64_t maxPixels) {
    // Empty data returns before imageFrom, so it is not counted as a decode.
    if (data.isEmpty()) return nullptr;
    pictures::ImageReader reader(data, maxPixels);
    return imageFrom(reader, scale);
}

std::shared_ptr<Image> Image::imageWithData(const QByteArray& data, double scale, QSize covered) {
    if (data.isEmpty()) return nullptr;
    pictures::ImageReader reader(data, covered);
    return imageFrom(reader, scale);
}

// Takes the pixels as they are, with no decode counted; a null image gives nothing.
std::shared_ptr<Image> Image::imageWithQImage(QImage pixels, double scale,
                                              ImageOrientation orientation) {
    if (pixels.isNull()) return nullptr;
    return std::make_shared<Image>(std::move(pixels), scale, orientation);
}

namespace {

// Frames played in turn; it shows and draws as its first frame.
class AnimatedImage final : public Image {
public:
    // Needs at least one frame, since scale, orientation and pixels all read frames_.front();
    // animatedImageWithImages is the only maker here and guarantees it.
    AnimatedImage(std::vector<std::shared_ptr<Image>> frames, double duration)
        : frames_(std::move(frames)), duration_(duration) {}
    [[nodiscard]] double scale() const override { return frames_.front()->scale(); }
    [[nodiscard]] ImageOrientation imageOrientation() const override {
        return frames_.front()->imageOrientation();
    }
    [[nodiscard]] const QImage& pixels() const override { return frames_.front()->pixels(); }
    [[nodiscard]] double duration() const override { return duration_; }
    [[nodiscard]] const std::vector<std::shared_ptr<Image>>& images() const override {
        return frames_;
    }

private:
    std::vector<std::shared_ptr<Image>> frames_;
    double duration_;
};

}  // namespace

std::shared_ptr<Image> Image::animatedImageWithImages(std::vector<std::shared_ptr<Image>> images,
                                                      double duration) {
    // Null frames are dropped first, so a list of only nulls gives nothing rather than an empty
    // animation.
    std::erase(images, nullptr);
    if (images.empty()) return nullptr;
    return std::make_shared<AnimatedImage>(std::move(images), duration);
}

// A plain image counts its own pixels; an animation counts the sum of its frames, not its own
// pixels(), which are its first frame's. Upright copies, slices and kept drawings are not counted.
std::size_t Image::decodedBytes() const {
    const auto& frames = images();
    if (frames.empty()) return std::size_t(pixels().sizeInBytes());
    std::size_t bytes = 0;
    for (const auto& frame : frames) bytes += frame->decodedBytes();
    return bytes;
}

const std::vector<std::shared_ptr<Image>>& Image::images() const {
    // A static empty list, so the returned reference stays valid after the call.
    static const std::vector<std::shared_ptr<Image>> none;
    return none;
}

std::shared_ptr<Image> Image::imageWithColor(const Color& color, Size size) {
    // Sizes round up to whole pixels and never below 1 at scale 1, so 2.3 by 0 becomes 3 by 1.
    const int width = std::max(1, int(std::ceil(size.width)));
    const int height = std::max(1, int(std::ceil(size.height)));
    QImage pixels(width, height, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(color.toQt());
    return std::make_shared<Image>(std::move(pixels), 1, ImageOrientation::Up);
}

// Gives points, not pixels: 200 by 100 pixels at scale 2 turned Left gives 50 by 100.
Size Image::size() const {
    const QImage& stored = pixels();
    const Size size{stored.width() / scale(), stored.height() / scale()};
    return isSideways(imageOrientation()) ? Size{size.height, size.width} : size;
}

std::shared_ptr<Image> Image::copyWithCaps(const EdgeInsets& insets, ImageResizingMode mode) const {
    // The copy stores upright pixels as Up, so slices() can cut pixels() directly without turning
    // them.
    auto copy = std::make_shared<Image>(uprightPixels(), scale(), ImageOrientation::Up);
    copy->capInsets_ = insets;
    copy->resizingMode_ = mode;
    return copy;
}

std::shared_ptr<Image> Image::stretchableImageWithLeftCapWidth(int leftCapWidth,
                                                               int topCapHeight) const {
    // Sizes in points; for a width of 30 and a left cap of 10 the right cap is 30-10-1 = 19,
    // leaving one point to stretch. A cap of zero or less leaves that axis without insets.
    const Size s = size();
    // The one point after each cap is the part that stretches.
    EdgeInsets insets;
    if (leftCapWidth > 0) {
        insets.left = leftCapWidth;
        insets.right = std::max(0.0, s.width - leftCapWidth - 1);
    }
    if (topCapHeight > 0) {
        insets.top = topCapHeight;
        insets.bottom = std::max(0.0, s.height - topCapHeight - 1);
    }
    auto copy = copyWithCaps(insets, ImageResizingMode::Stretch);
    copy->leftCapWidth_ = leftCapWidth;
    copy->topCapHeight_ = topCapHeight;
    return copy;
}

std::shared_ptr<Image> Image::resizableImageWithCapInsets(const EdgeInsets& insets,
                                                          ImageResizingMode mode) const {
    return copyWithCaps(insets, mode);
}

QImage Image::uprightPixels() const {
    const QImage& stored = pixels();
    // Up pixels are returned as stored; any other orientation is turned once under the lock and
    // the result is reused.
    if (imageOrientation() == ImageOrientation::Up) return stored;
    std::lock_guard lock(cacheMutex_);
    if (!upright_) {
        const auto orientation = imageOrientation();
        const bool mirror = orientation == ImageOrientation::UpMirrored ||
                            orientation == ImageOrientation::DownMirrored ||
                            orientation == ImageOrientation::LeftMirrored ||
                            orientation == ImageOrientation::RightMirrored;
        QTransform turn;
        if (orientation == ImageOrientation::Down ||
            orientation == ImageOrientation::DownMirrored) {
            turn.rotate(180);
        } else if (orientation == ImageOrientation::Left ||
                   orientation == ImageOrientation::LeftMirrored) {
            turn.rotate(270);
        } else if (orientation == ImageOrientation::Right ||
                   orientation == ImageOrientation::RightMirrored) {
            turn.rotate(90);
        }
        // Mirrors left-right first and then rotates, so the mirrored orientations undo as their
        // plain turn plus a flip.
        const QImage source = mirror ? stored.mirrored(true, false) : stored;
        upright_ = source.transformed(turn);
    }
    return *upright_;
}

bool Image::copyOneToOne(QPainter& painter, const QRectF& target, const QImage& pixels) {
    // Drawing pixels into a rectangle in points always resamples them, even where the painter's
    // scale puts each pixel exactly on a device pixel (a backing store drawn at the scale it was
    // made at): that is the slow path of the raster engine, and it hands the rows to worker
    // threads. Such a picture is copied instead, a band of rows at a time: the same pixels, for a
    // fraction of the time.
    constexpr double kTolerance = 1e-6;
    // Draws only when the pixels have ratio 1, the transform only translates and scales by
    // positive factors, the placed size equals the pixel size and the origin falls on a whole
    // device pixel. At painter scale 2, a 50 by 20 target at (10.5, 3) with 100 by 40 pixels lands
    // at (21, 6) and is copied. A false return leaves the painter untouched for the caller to draw
    // another way.
    if (pixels.devicePixelRatio() != 1) return false;
    const QTransform device = painter.combinedTransform();
    if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() <= 0) return false;
    const QRectF placed = device.mapRect(target);
    const auto whole = [&](double value) {
        return std::abs(value - std::round(value)) < kTolerance;
    };
    if (std::abs(placed.width() - pixels.width()) > kTolerance ||
        std::abs(placed.height() - pixels.height()) > kTolerance || !whole(placed.x()) ||
        !whole(placed.y())) {
        return false;
    }
    // The painter's own device scale (a canvas's pixel ratio) stays under the world transform:
    // undo the whole of it, so that the copy lands in device pixels.
    const QTransform toDevice = painter.worldTransform().inverted() * device;
    if (!toDevice.isInvertible()) return false;
    painter.save();
    painter.setWorldTransform(toDevice.inverted());
    // No resampling takes place, so smoothing is turned off; restore puts back the transform and
    // the hint.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    pictures::RowBands::drawImage(
        painter, QPoint(int(std::lround(placed.x())), int(std::lround(placed.y()))), pixels);
    painter.restore();
    return true;
}

// Built once under the lock and kept; capInsets_ is set in copyWithCaps before the copy is shared.
// For 60 pixels at scale 2 with caps of 10 points, xs is 0, 20, 40, 60. Caps wider than the
// picture make a middle of zero or negative size, and that cell stays null.
const Image::Slices& Image::slices() const {
    std::lock_guard lock(cacheMutex_);
    if (!slices_) {
        auto slices = std::make_unique<Slices>();
        // Resizable images are made upright when their caps are set.
        const QImage& upright = pixels();
        const double s = scale();
        const int w = upright.width();
        const int h = upright.height();
        const int xs[4] = {0, std::clamp(int(std::lround(capInsets_.left * s)), 0, w),
                           std::clamp(w - int(std::lround(capInsets_.right * s)), 0, w), w};
        const int ys[4] = {0, std::clamp(int(std::lround(capInsets_.top * s)), 0, h),
                           std::clamp(h - int(std::lround(capInsets_.bottom * s)), 0, h), h};
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                const int cellWidth = xs[column + 1] - xs[column];
                const int cellHeight = ys[row + 1] - ys[row];
                if (cellWidth <= 0 || cellHeight <= 0) continue;
                // Each part is cut out on its own so that smoothing a stretched
                // part never reads the pixels of its neighbours.
                slices->cells[row][column] =
                    upright.copy(xs[column], ys[row], cellWidth, cellHeight);
            }
        }
        slices_ = std::move(slices);
    }
    return *slices_;
}

// A plain image tries the one-to-one copy, then a kept drawing, then resamples; a resizable one
// tries a kept drawing, then paints its slices.
void Image::paint(QPainter& painter, const Rect& rect) const {
    if (isNull() || rect.isEmpty()) return;
    if (!isResizable()) {
        const QImage& shown =
            imageOrientation() == ImageOrientation::Up ? pixels() : uprightPixels();
        if (copyOneToOne(painter, rect.toQt(), shown) || paintKept(painter, rect)) return;
        painter.drawImage(rect.toQt(), shown);
        return;
    }
    if (!paintKept(painter, rect)) paintSlices(painter, rect);
}

bool Image::paintKept(QPainter& painter, const Rect& rect) const {
    // Drawing at another size than the pixels' resamples them on every draw (stretching the
    // middle of a resizable image, scaling a picture), the slow path of the raster engine;
    // yet a bubble, a bar or a thumbnail is drawn at the same few sizes frame after frame.
    // A size drawn a second time is kept at its device pixels and copied from then on; one
    // drawn once (a frame of a zoom) is not worth the keeping.
    constexpr std::size_t kKept = 8;
    // Bars, bubbles and thumbnails; not whole-screen photos, which the picture stores count.
    constexpr qint64 kLargestKept = 256 * 1024;
    constexpr double kTolerance = 1e-6;
    if (rect.size.width <= 0 || rect.size.height <= 0) return false;
    // Only translations and positive scales, with the placed rectangle on whole device pixels, can
    // be copied back one to one, so any other transform is refused.
    const QTransform device = painter.combinedTransform();
    if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() <= 0) return false;
    const QRectF placed = device.mapRect(rect.toQt());
    const auto whole = [&](double value) {
        return std::abs(value - std::round(value)) < kTolerance;
    };
    if (!whole(placed.x()) || !whole(placed.y()) || !whole(placed.width()) ||
        !whole(placed.height()))
        return false;
    // At scale 2 a 100 by 40 point rectangle needs 200 by 80, or 16000, device pixels; anything
    // above 262144, such as 513 by 512, is not kept.
    const QSize size(int(std::lround(placed.width())), int(std::lround(placed.height())));
    if (size.isEmpty() || qint64(size.width()) * size.height() > kLargestKept) return false;
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    // A drawing is reused only for the same device size, the same scales and the same smoothing,
    // since any of them changes the pixels.
    const auto isThisDrawing = [&](const Kept& kept) {
        return kept.pixels == size && kept.scaleX == device.m11() && kept.scaleY == device.m22() &&
               kept.smooth == smooth;
    };
    QImage drawn;
    {
        std::lock_guard lock(cacheMutex_);
        const auto found = std::find_if(kept_.begin(), kept_.end(), isThisDrawing);
        if (found == kept_.end()) {
            // The first sight of a size only records it with no pixels and returns false, so the
            // caller draws it the usual way this time.
            kept_.push_front({size, device.m11(), device.m22(), smooth, {}});
            if (kept_.size() > kKept) kept_.pop_back();
            return false;
        }
        // Moving the list node keeps the found iterator valid, so its drawing can be read after
        // the move.
        kept_.splice(kept_.begin(), kept_, found);
        drawn = found->drawn;
    }
    // Renders outside the lock; two threads drawing the same size at once may both render, and the
    // last one to store wins.
    if (drawn.isNull()) {
        drawn = QImage(size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter canvas(&drawn);
            canvas.setRenderHints(painter.renderHints());
            // Scales by the device factors only, so the rectangle in points fills size exactly;
            // the translation is not needed because copyOneToOne places the result.
            canvas.scale(device.m11(), device.m22());
            const Rect at(0, 0, rect.size.width, rect.size.height);
            if (isResizable()) {
                paintSlices(canvas, at);
            } else {
                canvas.drawImage(at.toQt(), imageOrientation() == ImageOrientation::Up
                                                ? pixels()
                                                : uprightPixels());
            }
        }
        std::lock_guard lock(cacheMutex_);
        // Stores into the matching entry only if it is still present; if it was dropped meanwhile,
        // this drawing is still used now and the size must be seen twice again.
        for (Kept& kept : kept_) {
            if (isThisDrawing(kept)) kept.drawn = drawn;
        }
    }
    return copyOneToOne(painter, rect.toQt(), drawn);
}

// Caps keep their point size. When the area is narrower than both caps they shrink in proportion:
// caps of 20 and 20 in a width of 30 become 15 and 15, leaving no middle.
void Image::paintSlices(QPainter& painter, const Rect& rect) const {
    const Slices& cells = slices();
    const Rect r = rect.standardized();
    // Caps keep their size; when the area is narrower than both caps, they share it.
    double left = capInsets_.left, right = capInsets_.right;
    if (left + right > r.size.width && left + right > 0) {
        const double f = r.size.width / (left + right);
        left *= f;
        right *= f;
    }
    double top = capInsets_.top, bottom = capInsets_.bottom;
    if (top + bottom > r.size.height && top + bottom > 0) {
        const double f = r.size.height / (top + bottom);
        top *= f;
        bottom *= f;
    }
    // The parts meet on whole device pixels: parts that met inside a pixel would each cover it
    // in part and let the background show through as a seam.
    const QTransform device = painter.combinedTransform();
    // Snapping is done only without rotation or shear and with nonzero scales, since it divides by
    // m11 and m22.
    const bool upright =
        device.m12() == 0 && device.m21() == 0 && device.m11() != 0 && device.m22() != 0;
    // Maps x to device pixels, rounds, and maps back. At scale 2 with no offset, 10.3 becomes
    // 20.6, rounds to 21, and comes back as 10.5.
    const auto onPixelX = [&](double x) {
        return upright ? (std::round(x * device.m11() + device.dx()) - device.dx()) / device.m11()
                       : x;
    };
    const auto onPixelY = [&](double y) {
        return upright ? (std::round(y * device.m22() + device.dy()) - device.dy()) / device.m22()
                       : y;
    };
    const double x1 = std::clamp(onPixelX(r.minX() + left), r.minX(), r.maxX());
    const double y1 = std::clamp(onPixelY(r.minY() + top), r.minY(), r.maxY());
    // The clamps keep the edges in order inside the rectangle, so no part gets a negative width or
    // height.
    const double xs[4] = {r.minX(), x1, std::clamp(onPixelX(r.maxX() - right), x1, r.maxX()),
                          r.maxX()};
    const double ys[4] = {r.minY(), y1, std::clamp(onPixelY(r.maxY() - bottom), y1, r.maxY()),
                          r.maxY()};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QImage& cell = cells.cells[row][column];
            const QRectF target(xs[column], ys[row], xs[column + 1] - xs[column],
                                ys[row + 1] - ys[row]);
            if (cell.isNull() || target.width() <= 0 || target.height() <= 0) continue;
            // Corners keep their size and try a direct copy; the edges and the middle stretch, or
            // tile in Tile mode.
            const bool stretchesHere = row == 1 || column == 1;
            if (stretchesHere && resizingMode_ == ImageResizingMode::Tile) {
                QBrush brush(cell);
                QTransform transform;
                transform.translate(target.x(), target.y());
                // Scaling the brush by 1/scale makes one cell pixel cover 1/scale point; the
                // translation starts each tile at the part's own corner.
                transform.scale(1 / scale(), 1 / scale());
                brush.setTransform(transform);
                painter.fillRect(target, brush);
            } else if (stretchesHere || !copyOneToOne(painter, target, cell)) {
                painter.drawImage(target, cell);
            }
        }
    }
}

void Image::paintTiled(QPainter& painter, const Rect& rect, Point phase) const {
    if (isNull() || rect.isEmpty()) return;
    // The phase moves where the pattern starts; the brush is scaled so each pixel covers 1/scale
    // point.
    QBrush brush(imageOrientation() == ImageOrientation::Up ? pixels() : uprightPixels());
    QTransform transform;
    transform.translate(phase.x, phase.y);
    transform.scale(1 / scale(), 1 / scale());
    brush.setTransform(transform);
    painter.fillRect(rect.toQt(), brush);
}

void Image::drawAtPoint(Point point) const {
    // Draws at the picture's own size in points, with its top-left corner at point.
    drawInRect(Rect(point, size()));
}

void Image::drawAtPoint(Point point, BlendMode mode, double alpha) const {
    drawInRect(Rect(point, size()), mode, alpha);
}

void Image::drawInRect(const Rect& rect) const {
    // Draws nothing when no graphics context is current.
    if (auto* context = GraphicsContext::current()) context->drawImage(rect, *this);
}

void Image::drawInRect(const Rect& rect, BlendMode mode, double alpha) const {
    auto* context = GraphicsContext::current();
    if (!context) return;
    // The blend mode and alpha are set between save and restore, so they do not carry over to
    // later drawing.
    context->saveGState();
    context->setBlendMode(mode);
    context->setAlpha(alpha);
    context->drawImage(rect, *this);
    context->restoreGState();
}

void Image::drawAsPatternInRect(const Rect& rect) const {
    if (auto* context = GraphicsContext::current()) {
        // Tiles through the current context's drawWithShadow, and draws nothing when no context is
        // current.
        context->drawWithShadow([&](QPainter& painter) { paintTiled(painter, rect); });
    }
}

QByteArray Image::JPEGRepresentation(double compressionQuality) const {
    if (isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Maps quality 0..1 onto 0..100 and clamps it, so 0.85 gives 85 and 1.5 gives 100.
    writer.setQuality(std::clamp(int(std::lround(compressionQuality * 100)), 0, 100));
    // JPEG has no alpha: what is transparent comes out black, as on the phone.
    if (!writer.write(uprightPixels().convertToFormat(QImage::Format_RGB32))) return {};
    return bytes;
}

QByteArray Image::PNGRepresentation() const {
    if (isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG keeps the alpha channel; a null image or a failed save gives an empty array.
    if (!uprightPixels().save(&buffer, "PNG")) return {};
    return bytes;
}

std::shared_ptr<Image> Image::boxConvolved(int boxSize, int passes) const {
    if (isNull()) return nullptr;
    // Forces an odd box: 4 and 5 both give radius 2. Sizes of 1 or less, negative ones included,
    // give radius 0, which returns an unblurred upright copy.
    const int radius = std::max(0, (boxSize | 1) / 2);
    // Averaging premultiplied channels weighs each colour by its alpha, so transparent pixels do
    // not tint their neighbours.
    QImage source = uprightPixels().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (radius > 0) {
        QImage scratch(source.size(), source.format());
        // Each pass blurs rows into scratch and then columns back into source; zero or negative
        // passes leave the pixels unchanged.
        for (int pass = 0; pass < passes; ++pass) {
            horizontalBoxPass(source, scratch, radius);
            verticalBoxPass(scratch, source, radius);
        }
    }
    // The result is upright and has scale 1, so its size in points equals its size in pixels.
    return std::make_shared<Image>(std::move(source), 1, ImageOrientation::Up);
}

}  // namespace ui
