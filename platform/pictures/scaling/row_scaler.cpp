#include "platform/pictures/scaling/row_scaler.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pictures {

namespace {

// A pixel's four numbers (red, green, blue and alpha), worked on at once where the machine
// has vector registers.
using Channels = float __attribute__((vector_size(16)));
using Sums = std::int32_t __attribute__((vector_size(16)));

Channels channelsAt(const float* at) {
    Channels channels;
    std::memcpy(&channels, at, sizeof channels);
    return channels;
}

void putChannels(float* at, Channels channels) {
    std::memcpy(at, &channels, sizeof channels);
}

Channels sumsAt(const std::int32_t* at) {
    Sums sums;
    std::memcpy(&sums, at, sizeof sums);
    return __builtin_convertvector(sums, Channels);
}

// Whether a picture of `from` pixels scales down to `to`.
bool scalesTo(QSize from, QSize to) {
    return !to.isEmpty() && to.width() <= from.width() && to.height() <= from.height();
}

// Weights of a side that nothing is scaled to.
AreaWeights noWeights() {
    return AreaWeights::ofBlocks(0, 1, 0);
}

// Adds the channels of the `count` pixels at `pixels` to the four sums at `sums`.
void addPixels(const QRgb* pixels, int count, std::int32_t* sums) {
    std::int32_t red = 0, green = 0, blue = 0, alpha = 0;
    for (const QRgb* pixel = pixels; pixel < pixels + count; ++pixel) {
        red += qRed(*pixel);
        green += qGreen(*pixel);
        blue += qBlue(*pixel);
        alpha += qAlpha(*pixel);
    }
    sums[0] += red;
    sums[1] += green;
    sums[2] += blue;
    sums[3] += alpha;
}

// A pixel from the averages of its four numbers, each rounded to a level of 0-255; red, green
// and blue no more than alpha, which they may pass by a level rounded apart; alpha 255 where
// `opaque`.
QRgb pixelOf(Channels averages, bool opaque) {
    const Sums none = {0, 0, 0, 0};
    const Sums full = {255, 255, 255, 255};
    Sums levels = __builtin_convertvector(averages + 0.5f, Sums);
    levels = levels < none ? none : levels;
    if (opaque) levels[3] = 255;
    levels = levels > full ? full : levels;
    const Sums alpha = __builtin_shufflevector(levels, levels, 3, 3, 3, 3);
    levels = levels > alpha ? alpha : levels;
    // Each where qRgba puts it.
    const Sums placed = levels << Sums{16, 8, 0, 24};
    return QRgb(placed[0] | placed[1] | placed[2] | placed[3]);
}

// Writes the `count` pixels of a result row from their sums at `pixels`, times `scale`
// (grey: red's level for all three colours), and sets the sums to 0 for the rows to come.
void endRow(float* pixels, std::size_t count, QRgb* out, Channels scale, bool grey, bool opaque) {
    const float* end = pixels + count * 4;
#if defined(__SSE2__)
    // Four pixels at a time: their levels rounded, brought within 0-255 as they are packed to
    // bytes, red and blue swapped to the order of a pixel's bytes, then each colour held to
    // its alpha (the alpha of each pixel's bytes spread to all four).
    const __m128 times = _mm_loadu_ps(reinterpret_cast<const float*>(&scale));
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128i alphaAlways = _mm_set1_epi32(opaque ? int(0xff000000u) : 0);
    const auto levelsAt = [&](const float* pixel) {
        __m128 averages = _mm_mul_ps(_mm_loadu_ps(pixel), times);
        if (grey) averages = _mm_shuffle_ps(averages, averages, _MM_SHUFFLE(3, 0, 0, 0));
        return _mm_cvttps_epi32(_mm_add_ps(averages, half));
    };
    const auto bytesInOrder = [](__m128i levels) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(levels, _MM_SHUFFLE(3, 0, 1, 2)),
                                   _MM_SHUFFLE(3, 0, 1, 2));
    };
    for (; end - pixels >= 16; pixels += 16, out += 4) {
        const __m128i first = bytesInOrder(_mm_packs_epi32(levelsAt(pixels), levelsAt(pixels + 4)));
        const __m128i second =
            bytesInOrder(_mm_packs_epi32(levelsAt(pixels + 8), levelsAt(pixels + 12)));
        const __m128i bytes = _mm_or_si128(_mm_packus_epi16(first, second), alphaAlways);
        __m128i alphas = _mm_srli_epi32(bytes, 24);
        alphas = _mm_or_si128(alphas, _mm_slli_epi32(alphas, 8));
        alphas = _mm_or_si128(alphas, _mm_slli_epi32(alphas, 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_min_epu8(bytes, alphas));
        for (int at = 0; at < 16; at += 4) putChannels(pixels + at, Channels{});
    }
#endif
    for (; pixels < end; pixels += 4) {
        Channels channels = channelsAt(pixels) * scale;
        if (grey) channels = Channels{channels[0], channels[0], channels[0], channels[3]};
        *out++ = pixelOf(channels, opaque);
        putChannels(pixels, Channels{});
    }
}

// Weighs the sums at `sums` of `cells` result pixels, each of the `width` spans from its first
// at `first` by its `width` weights at `weights` (a constant `Width` where it is one of the
// few usual ones, so that the loop is unrolled, else 0), summed in registers and written once
// into `weighed`; by its saddles at `saddles` into `saddled` too where that is given.
template <int Width>
[[gnu::always_inline]] inline void weighBand(const std::uint32_t* first, const float* weights,
                                             const float* saddles, int width, std::size_t cells,
                                             const std::int32_t* sums, float* weighed,
                                             float* saddled) {
    const int count = Width > 0 ? Width : width;
    for (std::size_t cell = 0; cell < cells; ++cell) {
        const std::int32_t* span = sums + std::size_t(first[cell]) * 4;
        const float* weight = weights + cell * std::size_t(count);
        Channels sum{};
        if (!saddled) {
            for (int at = 0; at < count; ++at) sum += weight[at] * sumsAt(span + at * 4);
            putChannels(weighed + cell * 4, sum);
            continue;
        }
        const float* saddle = saddles + cell * std::size_t(count);
        Channels apart{};
        for (int at = 0; at < count; ++at) {
            const Channels channels = sumsAt(span + at * 4);
            sum += weight[at] * channels;
            apart += saddle[at] * channels;
        }
        putChannels(weighed + cell * 4, sum);
        putChannels(saddled + cell * 4, apart);
    }
}

// A span down that reaches a result row, with saddles: its sums weighed across and weighed by
// the saddles across, and what it weighs in the row.
struct Reaching {
    const float* weighed;
    const float* saddled;
    float weight;
    float saddle;
};

// Makes the `count` pixels of a result row from the `spans` spans that reach it (a constant
// `Spans` where it is one of the few usual numbers, so that each span's weights stay in
// registers, else 0), each pixel's three sums in registers: P; E less P, the saddles across
// times the weights down and the weights across times the saddles down; X less E, the saddles
// across times those down. The pixel is P with E held between P and X added.
template <int Spans>
[[gnu::always_inline]] inline void makeMedians(const Reaching* reaching, int spans,
                                               std::size_t count, float* pixels) {
    // The spans copied apart from the pixels written, so that, their number a constant, their
    // rows and weights stay in registers.
    std::array<Reaching, std::max(Spans, 1)> copied{};
    if constexpr (Spans > 0) std::copy_n(reaching, Spans, copied.begin());
    const Reaching* held = Spans > 0 ? copied.data() : reaching;
    const int number = Spans > 0 ? Spans : spans;
    const Channels none{};
    for (std::size_t at = 0; at < count * 4; at += 4) {
        Channels alike{};
        Channels toE{};
        Channels toX{};
        for (const Reaching* span = held; span < held + number; ++span) {
            const Channels across = channelsAt(span->weighed + at);
            const Channels apart = channelsAt(span->saddled + at);
            alike += span->weight * across;
            toE += span->saddle * across + span->weight * apart;
            toX += span->saddle * apart;
        }
        toX += toE;
        const Channels low = toX < none ? toX : none;
        const Channels high = toX > none ? toX : none;
        putChannels(pixels + at, alike + (toE < low ? low : toE > high ? high : toE));
    }
}

// The two loops that take most of a read at a step of 2, weighBand and makeMedians, are made
// twice: for any x86-64, and for those made since 2013 or so (AVX2 and fused multiply-adds: a
// multiplication and an addition one instruction, a third fewer in all), the program taking the
// one its machine runs as it starts.
#if defined(__x86_64__) && defined(__GNUC__)
#define PICTURES_FOR_NEWER_MACHINES_TOO __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define PICTURES_FOR_NEWER_MACHINES_TOO
#endif

// weighBand of a band `width` spans wide.
PICTURES_FOR_NEWER_MACHINES_TOO
void weighBandOf(int width, const std::uint32_t* first, const float* weights, const float* saddles,
                 std::size_t cells, const std::int32_t* sums, float* weighed, float* saddled) {
    switch (width) {
        case 2:
            return weighBand<2>(first, weights, saddles, width, cells, sums, weighed, saddled);
        case 3:
            return weighBand<3>(first, weights, saddles, width, cells, sums, weighed, saddled);
        case 4:
            return weighBand<4>(first, weights, saddles, width, cells, sums, weighed, saddled);
        case 5:
            return weighBand<5>(first, weights, saddles, width, cells, sums, weighed, saddled);
        default:
            return weighBand<0>(first, weights, saddles, width, cells, sums, weighed, saddled);
    }
}

// makeMedians of `spans` spans.
PICTURES_FOR_NEWER_MACHINES_TOO
void makeMediansOf(const Reaching* reaching, int spans, std::size_t count, float* pixels) {
    switch (spans) {
        case 2:
            return makeMedians<2>(reaching, spans, count, pixels);
        case 3:
            return makeMedians<3>(reaching, spans, count, pixels);
        case 4:
            return makeMedians<4>(reaching, spans, count, pixels);
        case 5:
            return makeMedians<5>(reaching, spans, count, pixels);
        default:
            return makeMedians<0>(reaching, spans, count, pixels);
    }
}

}  // namespace

RowScaler::RowScaler(QSize from, QSize to, bool alpha)
    : RowScaler(
          scalesTo(from, to) ? AreaWeights::ofBlocks(from.width(), 1, to.width()) : noWeights(),
          scalesTo(from, to) ? AreaWeights::ofBlocks(from.height(), 1, to.height()) : noWeights(),
          alpha) {}

RowScaler::RowScaler(QSize full, int step, QSize to, bool alpha)
    : RowScaler(
          step > 0 && scalesTo(full, to) ? AreaWeights::ofBlocks(full.width(), step, to.width())
                                         : noWeights(),
          step > 0 && scalesTo(full, to) ? AreaWeights::ofBlocks(full.height(), step, to.height())
                                         : noWeights(),
          alpha) {}

RowScaler::RowScaler(AreaWeights across, AreaWeights down, bool alpha)
    : across_(std::move(across)), down_(std::move(down)) {
    if (across_.spans().empty() || down_.spans().empty()) return;
    result_ = QImage(across_.cells(), down_.cells(),
                     alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (!result_.isNull()) start();
}

RowScaler::RowScaler(AreaWeights across, AreaWeights down, RowSink sink)
    : across_(std::move(across)), down_(std::move(down)), sink_(std::move(sink)) {
    if (!across_.spans().empty() && !down_.spans().empty()) start();
}

void RowScaler::start() {
    valid_ = true;
    saddled_ = across_.hasSaddles() || down_.hasSaddles();
    unitRows_ = down_.spans().back().to;
    sums_.assign(across_.spans().size() * 4, 0);
    makeBand();
    weighed_.assign(std::size_t(across_.cells()) * 4, 0);
    if (saddled_) {
        keepSpans();
        return;
    }
    repeated_.assign(weighed_.size(), 0);
    // A span down reaches its first result row and a few after it.
    for (const AreaWeights::Span& span : down_.spans()) {
        live_ = std::max(live_, (down_.sharesEnd(span) - 1)->cell - down_.shares(span)->cell + 1);
    }
    rows_.assign(std::size_t(live_) * weighed_.size(), 0);
    timesRepeated_.assign(std::size_t(live_), 0);
}

void RowScaler::makeBand() {
    const std::vector<AreaWeights::Span>& spans = across_.spans();
    const auto cells = std::size_t(across_.cells());
    const auto count = std::uint32_t(spans.size());
    std::vector<std::uint32_t> last(cells, 0);
    band_.first.assign(cells, count);
    bool saddled = false;
    const auto eachShare = [&](const auto& use) {
        for (std::uint32_t span = 0; span < count; ++span) {
            for (const AreaWeights::Share* share = across_.shares(spans[span]);
                 share < across_.sharesEnd(spans[span]); ++share) {
                if (share->weight != 0 || share->saddle != 0) use(span, *share);
            }
        }
    };
    eachShare([&](std::uint32_t span, const AreaWeights::Share& share) {
        const auto cell = std::size_t(share.cell);
        band_.first[cell] = std::min(band_.first[cell], span);
        last[cell] = std::max(last[cell], span);
        saddled = saddled || share.saddle != 0;
    });
    for (std::size_t cell = 0; cell < cells; ++cell) {
        if (band_.first[cell] == count) band_.first[cell] = last[cell];
        band_.width = std::max(band_.width, int(last[cell] - band_.first[cell]) + 1);
    }
    // A band's first no further on than its width from the end.
    for (std::uint32_t& first : band_.first) {
        first = std::min(first, count - std::uint32_t(band_.width));
    }
    const auto width = std::size_t(band_.width);
    band_.weights.assign(cells * width, 0);
    band_.saddles.assign(saddled ? cells * width : 0, 0);
    eachShare([&](std::uint32_t span, const AreaWeights::Share& share) {
        const std::size_t at = std::size_t(share.cell) * width + (span - band_.first[share.cell]);
        band_.weights[at] = share.weight;
        if (saddled) band_.saddles[at] = share.saddle;
    });
}

void RowScaler::keepSpans() {
    const std::vector<AreaWeights::Span>& spans = down_.spans();
    // A span's place is taken once the rows it reaches are ended, before the first that the
    // span taking it reaches.
    std::size_t oldest = 0;
    for (std::size_t span = 0; span < spans.size(); ++span) {
        const int first = down_.shares(spans[span])->cell;
        while ((down_.sharesEnd(spans[oldest]) - 1)->cell < first) ++oldest;
        keptSpans_ = std::max(keptSpans_, int(span - oldest) + 1);
    }
    kept_.assign(std::size_t(keptSpans_) * weighed_.size() * 2, 0);
    keptSpan_.assign(std::size_t(keptSpans_), -1);
    rowSharesFrom_.assign(std::size_t(down_.cells()) + 1, 0);
    for (const AreaWeights::Span& span : spans) {
        for (const AreaWeights::Share* share = down_.shares(span); share < down_.sharesEnd(span);
             ++share) {
            ++rowSharesFrom_[std::size_t(share->cell) + 1];
        }
    }
    for (std::size_t row = 1; row < rowSharesFrom_.size(); ++row) {
        rowSharesFrom_[row] += rowSharesFrom_[row - 1];
    }
    rowShares_.resize(rowSharesFrom_.back());
    std::vector<std::uint32_t> next(rowSharesFrom_.begin(), rowSharesFrom_.end() - 1);
    for (std::size_t span = 0; span < spans.size(); ++span) {
        for (const AreaWeights::Share* share = down_.shares(spans[span]);
             share < down_.sharesEnd(spans[span]); ++share) {
            rowShares_[next[std::size_t(share->cell)]++] = {std::uint32_t(span), share->weight,
                                                            share->saddle};
        }
    }
    medians_.assign(weighed_.size(), 0);
}

void RowScaler::addRow(const QRgb* pixels, int repeats) {
    if (!valid_ || finished_ || row_ >= unitRows_ || repeats < 1) return;
    repeats = std::min(repeats, unitRows_ - row_);
    const std::vector<AreaWeights::Span>& spans = across_.spans();
    // Rows alike weigh by their weights down alone: with saddles, each is summed as it comes.
    if (saddled_ && repeats > 1) {
        while (repeats-- > 0 && !finished_) addRow(pixels);
        return;
    }
    if (repeats == 1) {
        std::int32_t* sums = sumsFor(row_);
        for (const AreaWeights::Span& span : spans) {
            addPixels(pixels + span.from, span.to - span.from, sums);
            sums += 4;
        }
        ++row_;
    } else {
        // The row summed once. The spans down it covers whole are added to the result rows
        // weighed, the row weighed across once for them all; it is added to the sums of those it
        // covers in part (at most its first and its last).
        rowSums_.assign(sums_.size(), 0);
        for (std::size_t at = 0; at < spans.size(); ++at) {
            addPixels(pixels + spans[at].from, spans[at].to - spans[at].from,
                      rowSums_.data() + at * 4);
        }
        bool weighed = false;
        while (repeats > 0) {
            std::int32_t* sums = sumsFor(row_);
            const AreaWeights::Span& down = down_.spans()[std::size_t(span_)];
            const int alike = std::min(repeats, down.to - row_);
            if (row_ == down.from && alike == down.to - down.from) {
                if (!std::exchange(weighed, true)) {
                    weighAcross(rowSums_.data(), repeated_.data());
                }
                // Nothing else is summed for this span. What it weighs in each result row is
                // added up, and the row weighed across added once a result row.
                summed_ = false;
                endRowsBefore(down_.shares(down)->cell);
                for (const AreaWeights::Share* share = down_.shares(down);
                     share < down_.sharesEnd(down); ++share) {
                    if (repeatedFrom_ == repeatedTo_) repeatedFrom_ = share->cell;
                    repeatedTo_ = std::max(repeatedTo_, share->cell + 1);
                    timesRepeated_[std::size_t(share->cell % live_)] +=
                        float(alike) * share->weight;
                }
            } else {
                for (std::size_t at = 0; at < rowSums_.size(); ++at) {
                    sums[at] += alike * rowSums_[at];
                }
            }
            row_ += alike;
            repeats -= alike;
        }
        addRepeated(repeatedTo_);
    }
    if (row_ == unitRows_) finish();
}

void RowScaler::addRows(const QImage& band, int lastRepeats) {
    if (!valid_ || band.width() != across_.spans().back().to) return;
    const QImage::Format format = band.format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32 &&
        format != QImage::Format_ARGB32) {
        addRows(band.convertToFormat(band.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                            : QImage::Format_RGB32),
                lastRepeats);
        return;
    }
    premultiplied_.resize(format == QImage::Format_ARGB32 ? std::size_t(band.width()) : 0);
    for (int y = 0; y < band.height(); ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(band.constScanLine(y));
        if (format == QImage::Format_ARGB32) {
            std::transform(pixels, pixels + band.width(), premultiplied_.begin(),
                           [](QRgb pixel) { return qPremultiply(pixel); });
            pixels = premultiplied_.data();
        }
        addRow(pixels, y == band.height() - 1 ? lastRepeats : 1);
    }
}

std::int32_t* RowScaler::sumsFor(int row) {
    const std::vector<AreaWeights::Span>& spans = down_.spans();
    if (!valid_) return sums_.data();
    if (row >= spans[std::size_t(span_)].to) {
        if (summed_) weighSpan(span_);
        summed_ = false;
        while (span_ + 1 < int(spans.size()) && row >= spans[std::size_t(span_)].to) ++span_;
    }
    summed_ = true;
    return sums_.data();
}

void RowScaler::sumsAre(int colourUnit, bool grey) {
    colourUnit_ = std::max(1, colourUnit);
    grey_ = grey;
}

void RowScaler::sumsOnlyIn(const std::vector<std::uint32_t>& spans) {
    std::vector<bool> kept(across_.spans().size());
    for (const std::uint32_t span : spans) {
        if (span < kept.size()) kept[span] = true;
    }
    // The spans not kept weigh nothing from now on.
    const auto width = std::size_t(band_.width);
    for (std::size_t cell = 0; cell < band_.first.size(); ++cell) {
        for (std::size_t at = 0; at < width; ++at) {
            if (kept[band_.first[cell] + at]) continue;
            band_.weights[cell * width + at] = 0;
            if (!band_.saddles.empty()) band_.saddles[cell * width + at] = 0;
        }
    }
}

void RowScaler::finish() {
    if (!valid_ || finished_) return;
    if (summed_) weighSpan(span_);
    summed_ = false;
    endRowsBefore(down_.cells());
    finished_ = true;
}

void RowScaler::weighSpan(int down) {
    const AreaWeights::Span& span = down_.spans()[std::size_t(down)];
    if (!saddled_) {
        weighAcross(sums_.data(), weighed_.data());
        std::fill(sums_.begin(), sums_.end(), 0);
        addDown(span, 1.0f, weighed_.data());
        return;
    }
    // With saddles the span's sums are weighed across and kept, in the place of a span whose
    // rows, before the first this one reaches, are ended first.
    endRowsBefore(down_.shares(span)->cell);
    float* kept = kept_.data() + keptAt(down);
    weighAcross(sums_.data(), kept, kept + weighed_.size());
    std::fill(sums_.begin(), sums_.end(), 0);
    keptSpan_[std::size_t(down % keptSpans_)] = down;
}

void RowScaler::weighAcross(const std::int32_t* sums, float* weighed, float* saddled) const {
    const std::uint32_t* first = band_.first.data();
    const float* weights = band_.weights.data();
    const float* saddles = band_.saddles.empty() ? nullptr : band_.saddles.data();
    const std::size_t cells = band_.first.size();
    const int width = band_.width;
    // Without saddles across, their sums are nothing.
    if (saddled && !saddles) std::fill(saddled, saddled + cells * 4, 0.0f);
    if (!saddles) saddled = nullptr;
    weighBandOf(width, first, weights, saddles, cells, sums, weighed, saddled);
}

void RowScaler::addDown(const AreaWeights::Span& span, float times, const float* weighed) {
    endRowsBefore(down_.shares(span)->cell);
    const std::size_t count = std::size_t(across_.cells()) * 4;
    for (const AreaWeights::Share* share = down_.shares(span); share < down_.sharesEnd(span);
         ++share) {
        float* row = rowOf(share->cell);
        const float weight = times * share->weight;
        for (std::size_t at = 0; at < count; at += 4) {
            putChannels(row + at, channelsAt(row + at) + weight * channelsAt(weighed + at));
        }
    }
}

void RowScaler::addRepeated(int before) {
    const std::size_t count = std::size_t(across_.cells()) * 4;
    for (; repeatedFrom_ < std::min(before, repeatedTo_); ++repeatedFrom_) {
        float* row = rowOf(repeatedFrom_);
        float& times = timesRepeated_[std::size_t(repeatedFrom_ % live_)];
        for (std::size_t at = 0; at < count; at += 4) {
            putChannels(row + at, channelsAt(row + at) + times * channelsAt(repeated_.data() + at));
        }
        times = 0;
    }
}

void RowScaler::endRowsBefore(int row) {
    addRepeated(row);
    const bool opaque = result_.format() == QImage::Format_RGB32;
    const float perUnit = 1.0f / float(colourUnit_);
    const Channels scale = {perUnit, perUnit, perUnit, 1.0f};
    const std::size_t count = std::size_t(across_.cells()) * 4;
    for (; firstLive_ < row; ++firstLive_) {
        float* pixels = saddled_ ? medians_.data() : rowOf(firstLive_);
        if (saddled_) medianRow(firstLive_, pixels);
        if (sink_) {
            for (float* pixel = pixels; pixel < pixels + count; pixel += 4) {
                Channels channels = channelsAt(pixel);
                if (grey_) channels = Channels{channels[0], channels[0], channels[0], channels[3]};
                putChannels(pixel, channels * scale);
            }
            sink_(firstLive_, pixels);
            std::fill(pixels, pixels + count, 0.0f);
            continue;
        }
        endRow(pixels, std::size_t(across_.cells()),
               reinterpret_cast<QRgb*>(result_.scanLine(firstLive_)), scale, grey_, opaque);
    }
}

void RowScaler::medianRow(int row, float* pixels) const {
    // The kept spans that reach the row: those never summed weigh nothing.
    std::vector<Reaching> reaching;
    for (auto share = rowShares_.begin() + rowSharesFrom_[std::size_t(row)];
         share < rowShares_.begin() + rowSharesFrom_[std::size_t(row) + 1]; ++share) {
        const int span = int(share->span);
        if (keptSpan_[std::size_t(span % keptSpans_)] != span) continue;
        const float* weighed = kept_.data() + keptAt(span);
        reaching.push_back({weighed, weighed + weighed_.size(), share->weight, share->saddle});
    }
    makeMediansOf(reaching.data(), int(reaching.size()), std::size_t(across_.cells()), pixels);
}

QImage RowScaler::scaled(const QImage& picture, QSize to) {
    RowScaler scaler(picture.size(), to, picture.hasAlphaChannel());
    // Rows of the same bytes are the same pixels, whatever the layout.
    const auto rowBytes = std::size_t((qsizetype(picture.width()) * picture.depth() + 7) / 8);
    const auto alike = [&](int y, int other) {
        return std::memcmp(picture.constScanLine(y), picture.constScanLine(other), rowBytes) == 0;
    };
    // Bands of the picture's own rows, converted a band at a time where they need it: a band
    // ends before a row alike the one above it, and its last row comes as many times as it
    // repeats.
    constexpr int kBandRows = 64;
    for (int y = 0; y < picture.height();) {
        int end = y + 1;
        while (end < picture.height() && end - y < kBandRows && !alike(end, end - 1)) ++end;
        int repeatsEnd = end;
        while (repeatsEnd < picture.height() && alike(repeatsEnd, end - 1)) ++repeatsEnd;
        QImage band(picture.constScanLine(y), picture.width(), end - y, picture.bytesPerLine(),
                    picture.format());
        band.setColorTable(picture.colorTable());
        scaler.addRows(band, repeatsEnd - end + 1);
        y = repeatsEnd;
    }
    return scaler.result();
}

}  // namespace pictures
