/*
 * Paints a tree of layers with QPainter, using either their model values or their presentation
 * values. renderLayer draws a root at the painter's current place, while renderSublayer first
 * moves the painter into the layer's position and transform. Both skip hidden or fully transparent
 * layers and go through drawWithState, which applies opacity and then draws either a running
 * transition or the plain content. drawContent paints in a fixed order: shadow, background,
 * clipped contents image, z-ordered sublayers (recursing through renderSublayer), and the border
 * on top. Shadows and transitions draw into offscreen canvases made by makeCanvas at the painter's
 * device scale, and snapshot wraps all of this into one image.
 */
#include "platform/uikit/renderer.h"

#include "platform/pictures/scaling/row_bands.h"
#include "platform/uikit/image.h"
#include "platform/uikit/layer.h"
#include "platform/uikit/view.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr int kRendererDotsPerMeter = 2835;

// Builds a rect path whose corner radius is capped at half the shorter side, so a radius of 20 on
// a 100×30 rect becomes 15 and the short ends turn into half circles. A zero or negative radius
// gives a plain rect.
QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    if (radius > 0) {
        const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
        path.addRoundedRect(rect, r, r);
    } else {
        path.addRect(rect);
    }
    return path;
}

// Where an image of `content` points goes in `area` for a gravity.
QRectF placed(ContentsGravity gravity, const QSizeF& content, const QRectF& area) {
    // Resize stretches the content to the whole area. The two aspect modes scale both sides by one
    // factor, centred: the smaller ratio to fit inside (ResizeAspect) or the larger to cover
    // (ResizeAspectFill). For 200×100 content in a 100×100 area, fit gives 100×50 at y 25 and fill
    // gives 200×100 at x −50. Empty content falls back to the whole area.
    const double w = content.width(), h = content.height();
    switch (gravity) {
        case ContentsGravity::Resize:
            return area;
        case ContentsGravity::ResizeAspect:
        case ContentsGravity::ResizeAspectFill: {
            if (w <= 0 || h <= 0) return area;
            const double sx = area.width() / w, sy = area.height() / h;
            const double s =
                gravity == ContentsGravity::ResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
            const QSizeF size(w * s, h * s);
            return {area.center().x() - size.width() / 2, area.center().y() - size.height() / 2,
                    size.width(), size.height()};
        }
        default:
            break;
    }
    // Every other gravity keeps the content's own size. It starts centred, then x snaps to an edge
    // for the Left and Right families and y for the Top and Bottom families, so TopLeft sets both
    // while Top leaves x centred.
    double x = area.center().x() - w / 2;
    double y = area.center().y() - h / 2;
    if (gravity == ContentsGravity::Left || gravity == ContentsGravity::TopLeft ||
        gravity == ContentsGravity::BottomLeft) {
        x = area.left();
    }
    if (gravity == ContentsGravity::Right || gravity == ContentsGravity::TopRight ||
        gravity == ContentsGravity::BottomRight) {
        x = area.right() - w;
    }
    if (gravity == ContentsGravity::Top || gravity == ContentsGravity::TopLeft ||
        gravity == ContentsGravity::TopRight) {
        y = area.top();
    }
    if (gravity == ContentsGravity::Bottom || gravity == ContentsGravity::BottomLeft ||
        gravity == ContentsGravity::BottomRight) {
        y = area.bottom() - h;
    }
    return {x, y, w, h};
}

void fill(QPainter& painter, const QPainterPath& path, const Color& color) {
    // A pattern colour tiles its image. Scaling the brush by 1/scale draws a 2x image's pixels at
    // half size, so one tile covers the image's size in points.
    if (color.isPattern()) {
        const Image& image = *color.patternImage();
        QBrush brush(image.uprightPixels());
        brush.setTransform(QTransform::fromScale(1 / image.scale(), 1 / image.scale()));
        painter.fillPath(path, brush);
    } else {
        painter.fillPath(path, color.toQt());
    }
}

// The pixels per point the painter draws at, for offscreen layers.
double deviceScale(const QPainter& painter) {
    // The square root of the determinant's magnitude is the geometric mean of the x and y scales:
    // a uniform 2× transform has determinant 4, giving 2. Clamping to 1…4 bounds the pixel density
    // of every offscreen canvas.
    const QTransform t = painter.combinedTransform();
    const double scale = std::sqrt(std::abs(t.determinant()));
    return std::clamp(scale, 1.0, 4.0);
}

// Declared ahead because drawShadow paints the layer's own content as its silhouette, while
// drawContent calls drawShadow.
void drawContent(QPainter& painter, Layer& layer, const LayerState& state, bool presentation);

void drawShadow(QPainter& painter, Layer& layer, const LayerState& state, bool presentation) {
    const QRectF rect(0, 0, state.bounds.size.width, state.bounds.size.height);
    const double scale = deviceScale(painter);
    const double blur = state.shadowRadius;
    // The canvas grows by this margin on every side so the blur has room to spread; a radius of 3
    // gives 7 points each way. The shape is drawn offset by the margin, and the result is put back
    // by subtracting it.
    const double margin = std::ceil(blur * 2 + 1);
    QImage silhouette =
        Renderer::makeCanvas(rect.width() + 2 * margin, rect.height() + 2 * margin, scale);
    {
        QPainter shape(&silhouette);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.translate(margin, margin);
        if (layer.shadowPath()) {
            shape.fillPath(layer.shadowPath()->toQt(), Qt::black);
        } else {
            // The shape is whatever the layer draws.
            LayerState shadowless = state;
            // Turning the shadow off keeps drawContent from calling drawShadow again while drawing
            // the silhouette.
            shadowless.shadowOpacity = 0;
            drawContent(shape, layer, shadowless, presentation);
        }
        // SourceIn keeps each pixel's coverage and replaces its colour, so the drawn shape becomes
        // the shadow colour at its alpha times shadowOpacity. Resetting the transform drops the
        // margin offset so the fill spans the whole canvas from its corner.
        shape.setCompositionMode(QPainter::CompositionMode_SourceIn);
        shape.resetTransform();
        QColor color = state.shadowColor.toQt();
        color.setAlphaF(float(color.alphaF() * state.shadowOpacity));
        shape.fillRect(QRectF(QPointF(), silhouette.deviceIndependentSize()), color);
    }
    if (blur > 0) {
        // The kernel size is the radius in device pixels, forced odd by the |1; radius 3 at scale
        // 2 gives 7. The device pixel ratio is lost through the Image round trip and is set again
        // so the result draws at point size.
        auto blurred =
            Image::imageWithQImage(silhouette)->boxConvolved(int(std::lround(blur * scale)) | 1, 3);
        silhouette = blurred->pixels();
        silhouette.setDevicePixelRatio(scale);
    }
    // Offsets are in the layer's y-down space: the default (0, -3) lifts the shadow.
    painter.drawImage(
        QPointF(state.shadowOffset.width - margin, state.shadowOffset.height - margin), silhouette);
}

void drawContent(QPainter& painter, Layer& layer, const LayerState& state, bool presentation) {
    const QRectF rect(0, 0, state.bounds.size.width, state.bounds.size.height);
    // The shadow is drawn first so everything else covers it.
    if (state.shadowOpacity > 0 && !state.shadowColor.isInvisible()) {
        drawShadow(painter, layer, state, presentation);
    }
    const bool rounded = state.cornerRadius > 0;
    if (!state.backgroundColor.isInvisible()) {
        if (rounded) {
            fill(painter, roundedRect(rect, state.cornerRadius), state.backgroundColor);
        } else if (!state.backgroundColor.isPattern()) {
            // A solid background without rounding goes through RowBands::fillRect. Rounded or
            // patterned backgrounds go through a path fill.
            pictures::RowBands::fillRect(painter, rect, state.backgroundColor.toQt());
        } else {
            fill(painter, roundedRect(rect, 0), state.backgroundColor);
        }
    }

    // masksToBounds clips the contents image and the sublayers, but not the background or border,
    // to the bounds, following the corner radius when rounded. This save pairs with the restore
    // after the sublayers.
    const bool clips = layer.masksToBounds();
    if (clips) {
        painter.save();
        if (rounded) {
            painter.setClipPath(roundedRect(rect, state.cornerRadius), Qt::IntersectClip);
        } else {
            painter.setClipRect(rect, Qt::IntersectClip);
        }
    }

    // A backing store, when present, takes the place of the state's contents image.
    const auto& shown = layer.backingStore() ? layer.backingStore() : state.contents;
    if (shown && !shown->isNull()) {
        const QRectF target = placed(layer.contentsGravity(), shown->size().toQt(), rect);
        shown->paint(painter, Rect::fromQt(target));
    }

    const auto& sublayers = layer.sublayers();
    if (!sublayers.empty()) {
        painter.save();
        // Sublayer frames are in this layer's bounds space, so the bounds origin is subtracted. An
        // origin moved down by 50 draws the sublayers 50 points higher.
        painter.translate(-state.bounds.origin.x, -state.bounds.origin.y);
        // Sublayers already in non-decreasing zPosition draw in list order with no sort. Both
        // branches iterate a copy of the list, so a change to the layer's sublayers during
        // rendering does not touch the loop.
        bool ordered = true;
        for (std::size_t i = 1; i < sublayers.size() && ordered; ++i) {
            ordered = sublayers[i - 1]->zPosition() <= sublayers[i]->zPosition();
        }
        if (ordered) {
            for (const auto& sublayer : std::vector(sublayers)) {
                Renderer::renderSublayer(painter, *sublayer, presentation);
            }
        } else {
            auto sorted = sublayers;
            // stable_sort keeps list order among equal zPosition, so a later sibling still draws
            // above an earlier one at the same depth.
            std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
                return a->zPosition() < b->zPosition();
            });
            for (const auto& sublayer : sorted)
                Renderer::renderSublayer(painter, *sublayer, presentation);
        }
        painter.restore();
    }
    if (clips) painter.restore();

    if (state.borderWidth > 0 && !state.borderColor.isInvisible()) {
        // The border lies inside the bounds, above the sublayers.
        const double half = state.borderWidth / 2;
        // Stroking a rect inset by half the width keeps the whole pen inside the bounds. Shrinking
        // the radius by the same half keeps the curve parallel to the outer corner: width 2 and
        // radius 10 stroke a radius of 9.
        const QRectF inner = rect.adjusted(half, half, -half, -half);
        QPen pen(state.borderColor.toQt(), state.borderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.strokePath(roundedRect(inner, std::max(0.0, state.cornerRadius - half)), pen);
    }
}

// The direction a transition's movement runs.
QPointF motionFor(const QString& subtype) {
    // Directions are in y-down space: FromRight moves leftwards, FromTop downwards, FromBottom
    // upwards, and any other subtype moves rightwards.
    if (subtype == Transition::kFromRight) return {-1, 0};
    if (subtype == Transition::kFromTop) return {0, 1};
    if (subtype == Transition::kFromBottom) return {0, -1};
    return {1, 0};
}

void drawTransition(QPainter& painter, Layer& layer, const LayerState& state, bool presentation,
                    const Layer::TransitionState& t) {
    const QSizeF size(state.bounds.size.width, state.bounds.size.height);
    // The new look is rendered offscreen at the painter's device scale so it can be slid or
    // blended against the earlier image.
    QImage after = Renderer::makeCanvas(size.width(), size.height(), deviceScale(painter));
    {
        QPainter canvas(&after);
        canvas.setRenderHints(painter.renderHints());
        drawContent(canvas, layer, state, presentation);
    }
    const QRectF rect(QPointF(), size);
    const QImage& before = *t.before;
    const double p = t.progress;
    const QPointF m = motionFor(t.transition->subtype());
    const QPointF span(m.x() * size.width(), m.y() * size.height());
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    const QString& type = t.transition->type();
    // p runs from 0 to 1, and span is one full width or height along the motion. MoveIn slides the
    // new look over the still old one from one span away; from the left at p 0.25 it sits at x
    // −0.75 width. Push moves both looks together, and Reveal slides the old look off to uncover
    // the still new one.
    if (type == Transition::kMoveIn) {
        painter.drawImage(rect, before);
        painter.drawImage(rect.translated(-span * (1 - p)), after);
    } else if (type == Transition::kPush) {
        painter.drawImage(rect.translated(span * p), before);
        painter.drawImage(rect.translated(-span * (1 - p)), after);
    } else if (type == Transition::kReveal) {
        painter.drawImage(rect, after);
        painter.drawImage(rect.translated(span * p), before);
    } else {
        // A true cross-fade: the two looks weighted and added, then put down once.
        QImage old =
            before.size() == after.size()
                ? before
                : before.scaled(after.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        old = old.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage mixed = after;
        // Each 8-bit channel becomes old·(256−w)+new·w, shifted down by 8, where w = p·256. At p
        // 0.25, w is 64, so an old 200 and a new 100 give (38400+6400)>>8 = 175. Both images are
        // premultiplied ARGB32, so colour and alpha mix alike.
        const int weight = int(std::lround(p * 256));
        for (int y = 0; y < mixed.height(); ++y) {
            auto* target = reinterpret_cast<quint32*>(mixed.scanLine(y));
            const auto* source = reinterpret_cast<const quint32*>(old.constScanLine(y));
            for (int x = 0; x < mixed.width(); ++x) {
                quint32 value = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const int a = int((source[x] >> shift) & 0xff);
                    const int b = int((target[x] >> shift) & 0xff);
                    value |= quint32((a * (256 - weight) + b * weight) >> 8) << shift;
                }
                target[x] = value;
            }
        }
        painter.drawImage(rect, mixed);
    }
    painter.restore();
}

void drawWithState(QPainter& painter, Layer& layer, const LayerState& state, bool presentation) {
    // Opacity multiplies into whatever the superlayers set; the callers' save and restore undo it
    // afterwards.
    if (state.opacity < 1) painter.setOpacity(painter.opacity() * state.opacity);
    // Transitions show only when rendering presentation values, and only when an earlier image was
    // captured; otherwise the layer draws plainly.
    const auto transition = presentation ? layer.runningTransition() : std::nullopt;
    if (transition && transition->before && !transition->before->isNull()) {
        drawTransition(painter, layer, state, presentation, *transition);
    } else {
        drawContent(painter, layer, state, presentation);
    }
}

}  // namespace

QImage Renderer::makeCanvas(double width, double height, double scale) {
    // The pixel size is points times scale, rounded up. A tiny slack keeps 10.5 points at scale 2
    // at 21 pixels even when floating error lands just above. The minimum of one pixel gives
    // zero-sized layers a valid image. The transparent fill is needed because a new QImage holds
    // uninitialised data.
    const int pixelsWide = std::max(1, int(std::ceil(width * scale - 1e-9)));
    const int pixelsHigh = std::max(1, int(std::ceil(height * scale - 1e-9)));
    QImage canvas(pixelsWide, pixelsHigh, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    canvas.setDotsPerMeterX(kRendererDotsPerMeter);
    canvas.setDotsPerMeterY(kRendererDotsPerMeter);
    canvas.setDevicePixelRatio(scale);
    return canvas;
}

void Renderer::prepare(View& root) {
    // Layout runs before display so drawing sees the final frames.
    root.layoutIfNeeded();
    root.displayIfNeeded();
}

void Renderer::renderLayer(QPainter& painter, Layer& layer, bool presentation) {
    // A root layer draws at the painter's current origin without its own position or transform. A
    // hidden or fully transparent layer is skipped together with all of its sublayers.
    const LayerState state = presentation ? layer.presentation() : layer.model();
    if (state.hidden || state.opacity <= 0) return;
    painter.save();
    drawWithState(painter, layer, state, presentation);
    painter.restore();
}

void Renderer::renderSublayer(QPainter& painter, Layer& layer, bool presentation) {
    const LayerState state = presentation ? layer.presentation() : layer.model();
    if (state.hidden || state.opacity <= 0) return;
    painter.save();
    // Content is drawn at (0,0) of a bounds-sized rect, so the bounds origin is added back before
    // toSuperlayer maps it into the superlayer. Combining with the current world transform nests
    // the layer under its parents.
    const QTransform place =
        QTransform::fromTranslate(state.bounds.origin.x, state.bounds.origin.y) *
        state.toSuperlayer();
    painter.setWorldTransform(place, true);
    drawWithState(painter, layer, state, presentation);
    painter.restore();
}

QImage Renderer::snapshot(Layer& layer, double scale, bool presentation) {
    // The canvas is the bounds size times scale. painter.end() finishes the drawing before the
    // image is handed back.
    const Rect bounds = layer.bounds();
    QImage canvas = makeCanvas(bounds.size.width, bounds.size.height, scale);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderLayer(painter, layer, presentation);
    painter.end();
    return canvas;
}

}  // namespace ui
