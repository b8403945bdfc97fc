#include "platform/pictures/jpeg/jpeg_eighth.h"

#include "platform/pictures/jpeg/jpeg_markers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace pictures {

namespace {

constexpr int kProgressiveFrame = 0xc2;
constexpr int kHuffmanTables = 0xc4;
constexpr int kQuantizationTables = 0xdb;
constexpr int kRestartInterval = 0xdd;
constexpr int kScanMarker = 0xda;
constexpr int kAdobeMarker = 0xee;
constexpr int kJfifMarker = 0xe0;
constexpr int kTableSlots = 4;
// The most blocks a unit of an interleaved scan may hold, as the decoder bounds them.
constexpr int kMostBlocksInUnit = 10;

struct HuffmanTable {
    bool defined = false;
    // The canonical codes of each length: the largest (-1 where there are none), and what to
    // add to a code of that length to find its value.
    std::array<int, 17> largestCode{};
    std::array<int, 17> valueOffset{};
    std::array<quint8, 256> values{};
    // By the next 8 bits, the code of 8 bits or fewer they begin with: its length times 256
    // plus its value; 0 where they begin a longer code.
    std::array<std::uint16_t, 256> byFirstBits{};
};

// What a block of a colour component brings into a decoder's eighth where the decoder brings
// the component in at 2 x 2 samples a block (colour at half the resolution of the brightness
// both ways): the average of each quarter of the block, which its inverse transform to 2 x 2
// makes of the coefficients of the frequencies 0, 1, 3, 5 and 7 across and down. Beside its
// average, what the quarters differ by across, down and both ways is the sum of those
// coefficients times their steps and weights, added as each scan brings bits of them. A
// refinement scan reads a bit for each coefficient of its band that an earlier scan made other
// than zero, and makes the magnitude of one larger in the direction of its sign: while its scans
// are read, which are not zero and the signs of those summed are kept too.
struct BlockCoefficients {
    std::uint64_t nonzero = 0;
    std::uint32_t negative = 0;
    std::array<double, 3> sums{};
};

// The sums a block keeps once its scans are read, over 8 as the average: in 64ths of a level,
// held to 16 bits (512 levels either way, past what a block's quarters differ by).
using QuarterSums = std::array<std::int16_t, 3>;
constexpr std::size_t kSumsABlock = std::tuple_size_v<QuarterSums>;

// The most scans of AC coefficients of one component read in step (JpegScans bounds a picture's
// scans below it first).
constexpr std::size_t kMostScansInStep = 256;

// The coefficient at each place of the zigzag order: its sum in BlockCoefficients (across,
// down, both ways; -1 for none), its weight there and its bit among its signs.
struct QuarterTerm {
    int sum = -1;
    float weight = 0;
    int signBit = 0;
};

constexpr std::array<QuarterTerm, 64> quarterTerms() {
    // The zigzag order's places in the block, row after row.
    constexpr std::array<int, 64> kNaturalOrder = {
        0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
        41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
        30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    // What a frequency weighs in the average of a half of the block, against the average:
    // sqrt(2) times the sum of the cosines of the half's samples, over 4 (none for the even).
    constexpr std::array<double, 8> kHalfWeights = {1, 3.624509785 / 4, 0, -1.272758580 / 4,
                                                    0, 0.850430095 / 4, 0, -0.720959822 / 4};
    std::array<QuarterTerm, 64> terms{};
    int signBit = 0;
    for (int place = 1; place < 64; ++place) {
        const int down = kNaturalOrder[std::size_t(place)] / 8;
        const int across = kNaturalOrder[std::size_t(place)] % 8;
        const double weight = kHalfWeights[std::size_t(across)] * kHalfWeights[std::size_t(down)];
        if (weight == 0) continue;
        terms[std::size_t(place)] = {down == 0 ? 0 : across == 0 ? 1 : 2, float(weight), signBit++};
    }
    return terms;
}

constexpr std::array<QuarterTerm, 64> kQuarterTerms = quarterTerms();

struct DcComponent {
    int id = 0;
    int across = 1;
    int down = 1;
    int table = 0;
    // Whether a decoder scaling by an eighth brings it in at 2 x 2 samples a block (it is
    // coarser than the brightness by an even factor both ways), from its blocks' quarters.
    bool quartered = false;
    // Its blocks across and down, in whole units of the frame, and those its own samples
    // cover, which a scan of it alone brings.
    int unitBlocksAcross = 0;
    int unitBlocksDown = 0;
    int ownBlocksAcross = 0;
    int ownBlocksDown = 0;
    // The steps of its quantization table, in zigzag order, taken when its first scan starts.
    std::optional<std::array<int, 64>> steps;
    // Its blocks' DC coefficients and, quartered, their sums (QuarterSums, 3 a block), in the
    // store of the read (EighthDecoder::blocks_).
    std::int16_t* dc = nullptr;
    std::int16_t* quarters = nullptr;
};

struct DcFrame {
    int width = 0;
    int height = 0;
    int mostAcross = 1;
    int mostDown = 1;
    int unitsAcross = 0;
    int unitsDown = 0;
    std::vector<DcComponent> components;
};

// What the markers before the first scan tell: the frame, and whether the decoder takes its
// three components for RGB.
struct DcHeader {
    std::optional<DcFrame> frame;
    bool rgb = false;
};

int roundedUpDivision(int value, int by) {
    return (value + by - 1) / by;
}

// The samples across and down a decoder scaling by an eighth makes of each block of a component
// sampled `across` x `down` in a frame whose largest factors are `mostAcross` x `mostDown`: it
// scales a coarser component up by halving its scaling down while it stays coarser by an even
// factor both ways (1, or 2 for colour at half resolution both ways).
int samplesOfBlockAtAnEighth(int across, int down, int mostAcross, int mostDown) {
    int samples = 1;
    while (samples < 8 && (mostAcross / across) % (2 * samples) == 0 &&
           (mostDown / down) % (2 * samples) == 0) {
        samples *= 2;
    }
    return samples;
}

// The frame a progressive header of 8-bit samples declares, of one component or three, each
// sampled a whole division of the largest; nothing for any other.
std::optional<DcFrame> progressiveFrameAt(const QByteArray& data, qsizetype segment, int length) {
    if (length < 8 || quint8(data[segment]) != 8) return std::nullopt;
    DcFrame frame;
    frame.height = JpegMarkers::wordAt(data, segment + 1);
    frame.width = JpegMarkers::wordAt(data, segment + 3);
    const int count = quint8(data[segment + 5]);
    if (frame.width == 0 || frame.height == 0 || (count != 1 && count != 3) ||
        length < 8 + 3 * count) {
        return std::nullopt;
    }
    for (int index = 0; index < count; ++index) {
        const qsizetype at = segment + 6 + 3 * index;
        const int factors = quint8(data[at + 1]);
        DcComponent component{quint8(data[at]), factors >> 4, factors & 0x0f, quint8(data[at + 2])};
        if (component.across < 1 || component.across > 4 || component.down < 1 ||
            component.down > 4 || component.table >= kTableSlots) {
            return std::nullopt;
        }
        frame.mostAcross = std::max(frame.mostAcross, component.across);
        frame.mostDown = std::max(frame.mostDown, component.down);
        frame.components.push_back(component);
    }
    frame.unitsAcross = roundedUpDivision(frame.width, 8 * frame.mostAcross);
    frame.unitsDown = roundedUpDivision(frame.height, 8 * frame.mostDown);
    for (DcComponent& component : frame.components) {
        if (frame.mostAcross % component.across != 0 || frame.mostDown % component.down != 0) {
            return std::nullopt;
        }
        component.unitBlocksAcross = frame.unitsAcross * component.across;
        component.unitBlocksDown = frame.unitsDown * component.down;
        component.ownBlocksAcross = roundedUpDivision(
            roundedUpDivision(frame.width * component.across, frame.mostAcross), 8);
        component.ownBlocksDown =
            roundedUpDivision(roundedUpDivision(frame.height * component.down, frame.mostDown), 8);
        component.quartered = samplesOfBlockAtAnEighth(component.across, component.down,
                                                       frame.mostAcross, frame.mostDown) > 1;
    }
    return frame;
}

// Reads the markers up to the first scan.
DcHeader dcHeaderOf(const QByteArray& data) {
    DcHeader header;
    bool jfif = false;
    std::optional<int> adobeTransform;
    bool frameSeen = false;
    // The segments that tell the colours count wherever they are before the first scan.
    JpegMarkers::walk(data, [&](int marker, qsizetype segment, int length) {
        if (marker == kJfifMarker && length >= 16 &&
            data.mid(segment, 5) == QByteArray("JFIF\0", 5)) {
            jfif = true;
        } else if (marker == kAdobeMarker && length >= 14 && data.mid(segment, 5) == "Adobe") {
            adobeTransform = quint8(data[segment + 11]);
        } else if (JpegMarkers::isFrame(marker) && !frameSeen) {
            // The first frame is the picture's: any other process is the platform's.
            frameSeen = true;
            if (marker == kProgressiveFrame) {
                header.frame = progressiveFrameAt(data, segment, length);
            }
        }
        return marker != kScanMarker;
    });
    if (!header.frame) return {};
    const std::vector<DcComponent>& components = header.frame->components;
    if (components.size() == 3 && !jfif) {
        header.rgb = adobeTransform ? *adobeTransform == 0
                                    : components[0].id == 'R' && components[1].id == 'G' &&
                                          components[2].id == 'B';
    }
    return header;
}

// Reads the bits of a scan's entropy-coded data: a stuffed zero after a byte of 0xff is
// dropped, and at a marker (or the end of the bytes) the data reads as zero bits from there on,
// as the decoder reads it. Once a code needs a bit past the data the scan has run dry, and the
// decoder leaves the units after that one as they were (where a download was cut off in its
// first scan, at zero: mid grey), up to a restart marker that the data goes on after.
class ScanBits {
public:
    ScanBits(const QByteArray& data, qsizetype at)
        : next_(reinterpret_cast<const quint8*>(data.constData()) + at),
          end_(reinterpret_cast<const quint8*>(data.constData()) + data.size()) {}

    int bit() { return bits(1); }

    // The next 8 bits, left to be read.
    int peek() {
        if (held_ < 8) fill();
        return int(buffer_ >> (held_ - 8)) & 0xff;
    }

    // The next `count` bits (1 to 16) as a number, the first the highest.
    int bits(int count) {
        if (held_ < count) fill();
        if (count > dataHeld_) dry_ = true;
        dataHeld_ = std::max(0, dataHeld_ - count);
        held_ -= count;
        return int(buffer_ >> held_) & ((1 << count) - 1);
    }

    [[nodiscard]] bool dry() const { return dry_; }

    // The restart after a scan's interval: the bits left of the byte (its padding) are dropped,
    // and the next restart marker is stepped over, past any bytes before it; the data goes on
    // after it. Another marker, or the end of the bytes, ends the scan's data there.
    void restart() {
        held_ = 0;
        dataHeld_ = 0;
        buffer_ = 0;
        atMarker_ = true;
        while (next_ < end_) {
            if (*next_ != 0xff) {
                ++next_;
                continue;
            }
            const quint8* code = next_ + 1;
            while (code < end_ && *code == 0xff) ++code;
            if (code == end_) return;
            if (*code == 0x00) {
                next_ = code + 1;
                continue;
            }
            if (*code < 0xd0 || *code > 0xd7) return;
            next_ = code + 1;
            atMarker_ = false;
            dry_ = false;
            return;
        }
    }

private:
    void fill() {
        while (held_ <= 56) {
            quint8 byte = 0;
            if (next_ == end_) atMarker_ = true;
            if (!atMarker_) {
                if (*next_ != 0xff) {
                    byte = *next_++;
                } else if (next_ + 1 < end_ && next_[1] == 0x00) {
                    byte = 0xff;
                    next_ += 2;
                } else {
                    atMarker_ = true;
                }
            }
            if (!atMarker_) dataHeld_ += 8;
            buffer_ = buffer_ << 8 | byte;
            held_ += 8;
        }
    }

    const quint8* next_;
    const quint8* end_;
    std::uint64_t buffer_ = 0;
    int held_ = 0;
    // How many of the bits held, the first ones, are the data's rather than zeros after it.
    int dataHeld_ = 0;
    bool atMarker_ = false;
    bool dry_ = false;
};

// The Huffman tables of a segment into `dcTables` and `acTables`; false where one is malformed.
bool readHuffmanTables(const QByteArray& data, qsizetype at, qsizetype end,
                       std::array<HuffmanTable, kTableSlots>& dcTables,
                       std::array<HuffmanTable, kTableSlots>& acTables) {
    while (at < end) {
        if (at + 17 > end) return false;
        const int kindAndSlot = quint8(data[at]);
        if ((kindAndSlot & 0x0f) >= kTableSlots || (kindAndSlot >> 4) > 1) return false;
        HuffmanTable table;
        table.defined = true;
        int count = 0;
        int code = 0;
        for (int length = 1; length <= 16; ++length) {
            const int ofLength = quint8(data[at + length]);
            table.valueOffset[length] = count - code;
            code += ofLength;
            count += ofLength;
            table.largestCode[length] = ofLength > 0 ? code - 1 : -1;
            // More codes than the length holds are no prefix code.
            if (code > (1 << length) || count > 256) return false;
            code <<= 1;
        }
        if (at + 17 + count > end) return false;
        for (int index = 0; index < count; ++index) {
            table.values[index] = quint8(data[at + 17 + index]);
        }
        for (int length = 1; length <= 8; ++length) {
            const int ofLength = quint8(data[at + length]);
            for (int code = table.largestCode[length] - ofLength + 1;
                 code <= table.largestCode[length]; ++code) {
                const int first = code << (8 - length);
                std::fill(
                    table.byFirstBits.begin() + first,
                    table.byFirstBits.begin() + first + (1 << (8 - length)),
                    std::uint16_t(length << 8 | table.values[code + table.valueOffset[length]]));
            }
        }
        // Each kind has its own four slots.
        ((kindAndSlot >> 4) == 0 ? dcTables : acTables)[kindAndSlot & 0x0f] = table;
        at += 17 + count;
    }
    return true;
}

// The steps of a segment of quantization tables into `steps`; false where one is cut.
bool readSteps(const QByteArray& data, qsizetype at, qsizetype end,
               std::array<std::optional<std::array<int, 64>>, kTableSlots>& steps) {
    while (at < end) {
        const int precisionAndSlot = quint8(data[at]);
        // Any precision but 0 is of 16 bits, as the decoder reads it.
        const bool wide = (precisionAndSlot >> 4) != 0;
        if ((precisionAndSlot & 0x0f) >= kTableSlots) return false;
        const qsizetype size = 1 + 64 * (wide ? 2 : 1);
        if (at + size > end) return false;
        std::array<int, 64>& table = steps[precisionAndSlot & 0x0f].emplace();
        for (int place = 0; place < 64; ++place) {
            table[std::size_t(place)] = wide ? JpegMarkers::wordAt(data, at + 1 + 2 * place)
                                             : int(quint8(data[at + 1 + place]));
        }
        at += size;
    }
    return true;
}

// The value of the next code of `table`; 0 for bits that are no code, as the decoder reads
// them.
int decodeValue(ScanBits& bits, const HuffmanTable& table) {
    const int shortCode = table.byFirstBits[std::size_t(bits.peek())];
    if (shortCode != 0) {
        bits.bits(shortCode >> 8);
        return shortCode & 0xff;
    }
    int code = 0;
    for (int length = 1; length <= 16; ++length) {
        code = code << 1 | bits.bit();
        if (code <= table.largestCode[length]) {
            return table.values[code + table.valueOffset[length]];
        }
    }
    return 0;
}

// The number of `size` bits that follows a code of that size.
int signedValue(ScanBits& bits, int size) {
    if (size == 0) return 0;
    const int value = bits.bits(size);
    return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value;
}

// Adds `added` to the coefficient at `place` of the zigzag order of a block of `component`,
// whose sign it tells where the coefficient was zero.
void addToCoefficient(const DcComponent& component, BlockCoefficients& block, int place,
                      int added) {
    const QuarterTerm& term = kQuarterTerms[std::size_t(place)];
    if (term.sum < 0) return;
    if ((block.nonzero >> place & 1) == 0) {
        const std::uint32_t sign = std::uint32_t(1) << term.signBit;
        block.negative = added < 0 ? block.negative | sign : block.negative & ~sign;
    }
    block.sums[std::size_t(term.sum)] +=
        double(added) * (*component.steps)[std::size_t(place)] * term.weight;
}

// A coefficient made `value` where it was zero, at place `place` of the zigzag order (past the
// last, the last, as the decoder places a run that overshoots).
void makeCoefficient(const DcComponent& component, BlockCoefficients& block, int place, int value) {
    place = std::min(place, 63);
    addToCoefficient(component, block, place, value);
    if (value != 0) block.nonzero |= std::uint64_t(1) << place;
}

// What a block keeps of its sums.
QuarterSums quarterSumsOf(const BlockCoefficients& block) {
    QuarterSums sums{};
    for (std::size_t index = 0; index < sums.size(); ++index) {
        // Over 8 as the average, in 64ths of a level.
        sums[index] =
            std::int16_t(std::lround(std::clamp(block.sums[index] * 8, -32768.0, 32767.0)));
    }
    return sums;
}

// A scan's parameters, and the components it names with the tables it reads them with.
struct ScanPlan {
    int start = 0;
    int last = 0;
    int high = 0;
    int low = 0;
    std::vector<DcComponent*> components;
    std::vector<const HuffmanTable*> tables;
};

// A scan's data read unit by unit: a restart every `interval` units (none for 0) resets what
// units carry (the DC predictions, a run of blocks to the end of the band), and once the data
// has run dry the units are left as they are.
class UnitReading {
public:
    UnitReading(const QByteArray& data, qsizetype at, int interval)
        : bits(data, at), interval_(interval), toRestart_(interval) {}

    // Whether the next unit is read.
    bool next() {
        if (interval_ != 0) {
            if (toRestart_ == 0) {
                bits.restart();
                predictions.fill(0);
                endOfBands = 0;
                toRestart_ = interval_;
            }
            --toRestart_;
        }
        return !bits.dry();
    }

    ScanBits bits;
    std::array<std::int64_t, 4> predictions{};
    int endOfBands = 0;

private:
    int interval_;
    int toRestart_;
};

// A scan of AC coefficients of a quartered component, kept to be read in step with its others
// (EighthDecoder::readQuarters): its parameters, the AC table and restart interval in force at
// it, and where its data begins.
struct BandScan {
    ScanPlan plan;
    HuffmanTable table;
    int restartInterval = 0;
    qsizetype data = 0;
};

class EighthDecoder {
public:
    explicit EighthDecoder(const QByteArray& data) : data_(data) {}

    QImage read() {
        const DcHeader header = dcHeaderOf(data_);
        if (!header.frame || header.rgb) return {};
        frame_ = *header.frame;
        // What the read holds, in one store: one past a few megabytes gets pages of its own
        // while decodes hold shares (DecodingBudget), which go back whole when it goes.
        std::size_t dcCount = 0;
        std::size_t quarteredCount = 0;
        for (const DcComponent& component : frame_.components) {
            const std::size_t blocks =
                std::size_t(component.unitBlocksAcross) * component.unitBlocksDown;
            dcCount += blocks;
            if (component.quartered) quarteredCount += blocks;
        }
        blocks_.assign(dcCount + quarteredCount * kSumsABlock, 0);
        std::int16_t* next = blocks_.data();
        for (DcComponent& component : frame_.components) {
            const std::size_t blocks =
                std::size_t(component.unitBlocksAcross) * component.unitBlocksDown;
            component.dc = std::exchange(next, next + blocks);
        }
        for (DcComponent& component : frame_.components) {
            if (!component.quartered) continue;
            const std::size_t blocks =
                std::size_t(component.unitBlocksAcross) * component.unitBlocksDown;
            component.quarters = std::exchange(next, next + blocks * kSumsABlock);
        }
        bandScans_.resize(frame_.components.size());
        bool frameFound = false;
        bool readable = true;
        JpegMarkers::walk(data_, [&](int marker, qsizetype segment, int length) {
            const qsizetype end = segment + length - 2;
            // A second frame is one the decoder refuses.
            if (JpegMarkers::isFrame(marker)) {
                readable = !std::exchange(frameFound, true);
                return readable;
            }
            if (marker == kHuffmanTables) {
                readable = readHuffmanTables(data_, segment, end, dcTables_, acTables_);
            } else if (marker == kQuantizationTables) {
                readable = readSteps(data_, segment, end, steps_);
            } else if (marker == kRestartInterval && length >= 4) {
                restartInterval_ = JpegMarkers::wordAt(data_, segment);
            } else if (marker == kScanMarker) {
                readable = readScan(segment, length);
            }
            return readable;
        });
        if (!readable) return {};
        for (std::size_t index = 0; index < frame_.components.size(); ++index) {
            readQuarters(frame_.components[index], bandScans_[index]);
        }
        return picture();
    }

private:
    // Reads a scan of DC coefficients from its header at `segment`, and keeps one of AC
    // coefficients of a quartered component to be read with its others; steps over any other.
    // False where its parameters, or the components or tables it names, are not readable.
    bool readScan(qsizetype segment, int length) {
        const int count = length >= 3 ? quint8(data_[segment]) : 0;
        if (count < 1 || count > 4 || length != 6 + 2 * count) return false;
        const qsizetype parameters = segment + 1 + 2 * count;
        ScanPlan scan;
        scan.start = quint8(data_[parameters]);
        scan.last = quint8(data_[parameters + 1]);
        scan.high = quint8(data_[parameters + 2]) >> 4;
        scan.low = quint8(data_[parameters + 2]) & 0x0f;
        if (scan.start > scan.last || scan.last > 63 || scan.low > 13 ||
            (scan.start == 0 && scan.last != 0) || (scan.start > 0 && count != 1) ||
            (scan.high != 0 && scan.high != scan.low + 1)) {
            return false;
        }
        int unitBlocks = 0;
        for (int index = 0; index < count; ++index) {
            const int id = quint8(data_[segment + 1 + 2 * index]);
            const auto found =
                std::find_if(frame_.components.begin(), frame_.components.end(),
                             [id](const DcComponent& component) { return component.id == id; });
            if (found == frame_.components.end()) return false;
            DcComponent& component = *found;
            if (!component.steps) {
                if (!steps_[component.table]) return false;
                component.steps = steps_[component.table];
            }
            // The DC table's slot in the high four bits, the AC table's in the low.
            const int tableSlots = quint8(data_[segment + 2 + 2 * index]);
            const int slot = scan.start == 0 ? tableSlots >> 4 : tableSlots & 0x0f;
            const HuffmanTable& table =
                (scan.start == 0 ? dcTables_ : acTables_)[slot % kTableSlots];
            // A refinement of DC coefficients reads no codes.
            if (scan.start > 0 || scan.high == 0) {
                if (slot >= kTableSlots || !table.defined) return false;
                if (scan.start == 0 && std::any_of(table.values.begin(), table.values.end(),
                                                   [](quint8 value) { return value > 15; })) {
                    return false;
                }
            }
            scan.components.push_back(&component);
            scan.tables.push_back(&table);
            unitBlocks += component.across * component.down;
        }
        if (count > 1 && unitBlocks > kMostBlocksInUnit) return false;
        const qsizetype data = segment + length - 2;
        if (scan.start == 0) {
            readUnits(UnitReading(data_, data, restartInterval_), scan);
        } else if (DcComponent& component = *scan.components.front(); component.quartered) {
            std::vector<BandScan>& scans =
                bandScans_[std::size_t(&component - frame_.components.data())];
            if (scans.size() == kMostScansInStep) return false;
            scans.push_back({scan, *scan.tables.front(), restartInterval_, data});
        }
        return true;
    }

    // Reads the units of a scan of DC coefficients, one block of its one component, or a unit of
    // the frame of each of its components.
    void readUnits(UnitReading reading, const ScanPlan& scan) {
        const int count = int(scan.components.size());
        ScanBits& bits = reading.bits;
        const auto readBlock = [&](int index, DcComponent& component, int across, int down) {
            std::int16_t& dc =
                component.dc[std::size_t(down) * component.unitBlocksAcross + across];
            if (scan.high == 0) {
                reading.predictions[index] +=
                    signedValue(bits, decodeValue(bits, *scan.tables[index]));
                dc = std::int16_t(std::uint32_t(reading.predictions[index]) << scan.low);
            } else if (bits.bit() != 0) {
                dc = std::int16_t(dc | 1 << scan.low);
            }
        };
        if (count == 1) {
            DcComponent& component = *scan.components.front();
            for (int down = 0; down < component.ownBlocksDown; ++down) {
                for (int across = 0; across < component.ownBlocksAcross; ++across) {
                    if (reading.next()) readBlock(0, component, across, down);
                }
            }
            return;
        }
        for (int unitDown = 0; unitDown < frame_.unitsDown; ++unitDown) {
            for (int unitAcross = 0; unitAcross < frame_.unitsAcross; ++unitAcross) {
                if (!reading.next()) continue;
                for (int index = 0; index < count; ++index) {
                    DcComponent& component = *scan.components[index];
                    for (int down = 0; down < component.down; ++down) {
                        for (int across = 0; across < component.across; ++across) {
                            readBlock(index, component, unitAcross * component.across + across,
                                      unitDown * component.down + down);
                        }
                    }
                }
            }
        }
    }

    // Reads the scans of AC coefficients of a quartered component in step, block by block: a
    // refinement reads a bit for each coefficient its block's earlier scans made other than
    // zero, which are so known for one block at a time, and of each block only its sums are
    // kept.
    void readQuarters(DcComponent& component, const std::vector<BandScan>& scans) const {
        if (scans.empty()) return;
        std::vector<UnitReading> readings;
        readings.reserve(scans.size());
        for (const BandScan& scan : scans)
            readings.emplace_back(data_, scan.data, scan.restartInterval);
        for (int down = 0; down < component.ownBlocksDown; ++down) {
            for (int across = 0; across < component.ownBlocksAcross; ++across) {
                BlockCoefficients block;
                for (std::size_t index = 0; index < scans.size(); ++index) {
                    UnitReading& reading = readings[index];
                    if (!reading.next()) continue;
                    const BandScan& scan = scans[index];
                    if (scan.plan.high == 0) {
                        readFirstBits(reading.bits, scan.table, scan.plan, component, block,
                                      reading.endOfBands);
                    } else {
                        refine(reading.bits, scan.table, scan.plan, component, block,
                               reading.endOfBands);
                    }
                }
                const QuarterSums sums = quarterSumsOf(block);
                std::copy(
                    sums.begin(), sums.end(),
                    component.quarters +
                        (std::size_t(down) * component.unitBlocksAcross + across) * kSumsABlock);
            }
        }
    }

    // A block's first bits of the band of AC coefficients a scan brings: runs of zeros and the
    // values after them, or the end of the band for this block and `endOfBands` more.
    static void readFirstBits(ScanBits& bits, const HuffmanTable& table, const ScanPlan& scan,
                              const DcComponent& component, BlockCoefficients& block,
                              int& endOfBands) {
        if (endOfBands > 0) {
            --endOfBands;
            return;
        }
        for (int place = scan.start; place <= scan.last; ++place) {
            const int symbol = decodeValue(bits, table);
            const int run = symbol >> 4;
            const int size = symbol & 0x0f;
            if (size != 0) {
                place += run;
                // Kept in 16 bits, as the decoder keeps it.
                const auto value = std::int16_t(std::uint32_t(signedValue(bits, size)) << scan.low);
                makeCoefficient(component, block, place, value);
            } else if (run == 15) {
                place += 15;
            } else {
                endOfBands = (1 << run) - 1 + (run > 0 ? bits.bits(run) : 0);
                return;
            }
        }
    }

    // A block's next bit of the band of AC coefficients a scan refines: a bit for each
    // coefficient an earlier scan made other than zero, and the coefficients it makes other
    // than zero after runs of those still zero.
    static void refine(ScanBits& bits, const HuffmanTable& table, const ScanPlan& scan,
                       const DcComponent& component, BlockCoefficients& block, int& endOfBands) {
        const int added = 1 << scan.low;
        // Whether the coefficient at `place` is other than zero; if so, its bit is read.
        const auto corrected = [&](int place) {
            if ((block.nonzero >> place & 1) == 0) return false;
            if (bits.bit() != 0) {
                const QuarterTerm& term = kQuarterTerms[std::size_t(place)];
                const bool negative = (block.negative >> term.signBit & 1) != 0;
                addToCoefficient(component, block, place, negative ? -added : added);
            }
            return true;
        };
        int place = scan.start;
        if (endOfBands == 0) {
            for (; place <= scan.last; ++place) {
                const int symbol = decodeValue(bits, table);
                int run = symbol >> 4;
                int made = 0;
                if ((symbol & 0x0f) != 0) {
                    made = bits.bit() != 0 ? added : -added;
                } else if (run != 15) {
                    endOfBands = (1 << run) + (run > 0 ? bits.bits(run) : 0);
                    break;
                }
                // Past the coefficients already other than zero, and `run` of those still zero.
                for (; place <= scan.last; ++place) {
                    if (!corrected(place) && --run < 0) break;
                }
                if (made != 0) makeCoefficient(component, block, place, made);
            }
        }
        if (endOfBands > 0) {
            // Only those other than zero read a bit.
            std::uint64_t pending = place <= scan.last ? block.nonzero >> place : 0;
            pending &= (std::uint64_t(2) << (scan.last - place)) - 1;
            for (; pending != 0; pending &= pending - 1) {
                corrected(place + std::countr_zero(pending));
            }
            --endOfBands;
        }
    }

    // A block's sample from its DC coefficient: the coefficient times its step over 8, rounded,
    // about the middle level.
    static int sampleOf(const DcComponent& component, std::size_t block) {
        const int step = component.steps ? (*component.steps)[0] : 0;
        return std::clamp(((component.dc[block] * step + 4) >> 3) + 128, 0, 255);
    }

    // A quarter's sample (right or left, lower or upper) of a quartered component's block: its
    // average and what the quarters differ by, over 8 as the average, rounded, about the middle
    // level.
    static int quarterSampleOf(const DcComponent& component, std::size_t block, bool right,
                               bool lower) {
        const std::int16_t* sums = component.quarters + block * kSumsABlock;
        const int across = right ? -sums[0] : sums[0];
        const int down = lower ? -sums[1] : sums[1];
        const int both = right != lower ? -sums[2] : sums[2];
        const double average =
            double(component.dc[block]) * (component.steps ? (*component.steps)[0] : 0);
        // Rounded down from half a level up, as the decoder rounds; sums past any level (or
        // none, of bytes that are no picture) are held to the levels.
        const double sample = average / 8 + (across + down + both) / 64.0 + 128.5;
        return !(sample > 0) ? 0 : sample >= 255 ? 255 : int(sample);
    }

    // The samples of `component` along row `y` of the eighth: a component coarser than the
    // picture gives its blocks' averages, or a quartered one its blocks' quarters, to the pixels
    // they cover.
    void samplesAlong(const DcComponent& component, int y, std::vector<int>& samples) const {
        const int perBlock = component.quartered ? 2 : 1;
        const int down = y * component.down * perBlock / frame_.mostDown;
        const std::size_t row = std::size_t(down / perBlock) * component.unitBlocksAcross;
        for (std::size_t x = 0; x < samples.size(); ++x) {
            const int across = int(x) * component.across * perBlock / frame_.mostAcross;
            const std::size_t block = row + std::size_t(across / perBlock);
            samples[x] = component.quartered
                             ? quarterSampleOf(component, block, across % 2 != 0, down % 2 != 0)
                             : sampleOf(component, block);
        }
    }

    QImage picture() const {
        const QSize size = JpegEighth::eighthOf({frame_.width, frame_.height});
        const bool grey = frame_.components.size() == 1;
        QImage image(size, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        if (image.isNull()) return {};
        std::array<std::vector<int>, 3> samples;
        for (std::size_t index = 0; index < frame_.components.size(); ++index) {
            samples[index].resize(std::size_t(size.width()));
        }
        for (int y = 0; y < size.height(); ++y) {
            for (std::size_t index = 0; index < frame_.components.size(); ++index) {
                samplesAlong(frame_.components[index], y, samples[index]);
            }
            if (grey) {
                std::copy(samples[0].begin(), samples[0].end(), image.scanLine(y));
                continue;
            }
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (std::size_t x = 0; x < std::size_t(size.width()); ++x) {
                line[x] = rgbOf(samples[0][x], samples[1][x], samples[2][x]);
            }
        }
        return image;
    }

    // Brightness and colour to red, green and blue, in the decoder's fixed point of 16 bits.
    static QRgb rgbOf(int brightness, int blue, int red) {
        constexpr auto fixed = [](double factor) { return int(factor * 65536 + 0.5); };
        constexpr int half = 1 << 15;
        const int b = blue - 128;
        const int r = red - 128;
        const auto level = [](int value) { return std::clamp(value, 0, 255); };
        return qRgb(level(brightness + ((fixed(1.40200) * r + half) >> 16)),
                    level(brightness + ((-fixed(0.34414) * b - fixed(0.71414) * r + half) >> 16)),
                    level(brightness + ((fixed(1.77200) * b + half) >> 16)));
    }

    const QByteArray& data_;
    DcFrame frame_;
    std::vector<std::int16_t> blocks_;
    // By component, its scans of AC coefficients to be read in step.
    std::vector<std::vector<BandScan>> bandScans_;
    std::array<HuffmanTable, kTableSlots> dcTables_{};
    std::array<HuffmanTable, kTableSlots> acTables_{};
    std::array<std::optional<std::array<int, 64>>, kTableSlots> steps_{};
    int restartInterval_ = 0;
};

}  // namespace

bool JpegEighth::reads(const QByteArray& data) {
    const DcHeader header = dcHeaderOf(data);
    return header.frame && !header.rgb;
}

bool JpegEighth::readsFor(const QByteArray& data, QSize size) {
    const DcHeader header = dcHeaderOf(data);
    if (!header.frame || header.rgb) return false;
    const DcFrame& frame = *header.frame;
    // A component the decoder brings in at more than 2 x 2 samples a block (colour at a quarter
    // of the resolution both ways) is read at 2 x 2: the picture must be as much smaller.
    int coarsest = 1;
    for (const DcComponent& component : frame.components) {
        coarsest = std::max(coarsest, samplesOfBlockAtAnEighth(component.across, component.down,
                                                               frame.mostAcross, frame.mostDown) /
                                          2);
    }
    // The decoder reads at an eighth a picture asked for at an eighth of its size or less both
    // ways; one of a side not 8 times as long (3 rows within 1) it reads at more eighths.
    return std::int64_t(size.width()) * 8 * coarsest <= frame.width &&
           std::int64_t(size.height()) * 8 * coarsest <= frame.height;
}

std::int64_t JpegEighth::heldBytes(const QByteArray& data) {
    const DcHeader header = dcHeaderOf(data);
    if (!header.frame) return 0;
    std::int64_t bytes = 0;
    for (const DcComponent& component : header.frame->components) {
        const std::int64_t perBlock = std::int64_t(sizeof(std::int16_t)) +
                                      (component.quartered ? std::int64_t(sizeof(QuarterSums)) : 0);
        bytes += std::int64_t(component.unitBlocksAcross) * component.unitBlocksDown * perBlock;
    }
    return bytes;
}

QImage JpegEighth::read(const QByteArray& data) {
    return EighthDecoder(data).read();
}

}  // namespace pictures
