#include "bench/support/doors/door.h"

#include "standin/FlatPicture.h"
#include "standin/GifWriter.h"

#include <QImage>

#include <random>

namespace bench::doors {

namespace {

void appendWord(QByteArray& bytes, int value) {
    bytes.append(char(value & 0xff)).append(char(value >> 8 & 0xff));
}

// A GIF's header and two-colour table for a canvas of `size`.
QByteArray gifHead(QSize size) {
    QByteArray bytes("GIF89a");
    appendWord(bytes, size.width());
    appendWord(bytes, size.height());
    return bytes.append("\x80\x00\x00\xff\x00\x00\x00\x00\xff", 9);
}

// A frame over the canvas of `size` whose codes of two bits, a clear every two codes so that
// they stay three bits wide, draw `pixels` pixels of colour 0 (more than the frame holds,
// where asked), in sub-blocks of 255 bytes.
QByteArray frameOf(QSize size, qint64 pixels) {
    QByteArray frame("\x2c\0\0\0\0", 5);
    appendWord(frame, size.width());
    appendWord(frame, size.height());
    frame.append("\x00\x02", 2);
    // Three-bit codes, eight of them in three bytes: clear, 0, 0 over and over (4, 0, 0).
    QByteArray codes;
    quint32 bits = 0;
    int held = 0;
    for (qint64 pixel = 0; pixel < pixels; pixel += 2) {
        for (const int code : {4, 0, 0}) {
            bits |= quint32(code) << held;
            held += 3;
            while (held >= 8) {
                codes.append(char(bits & 0xff));
                bits >>= 8;
                held -= 8;
            }
        }
    }
    bits |= quint32(5) << held;  // the end
    held += 3;
    while (held > 0) {
        codes.append(char(bits & 0xff));
        bits >>= 8;
        held -= 8;
    }
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        frame.append(char(block.size())).append(block);
    }
    return frame.append('\0');
}

QByteArray gifOfOneFrame(QSize size, qint64 pixels) {
    return gifHead(size) + frameOf(size, pixels) + ';';
}

// An honest animation of noise frames over a canvas of `size`, as many as fit in `bytes`.
QByteArray noiseAnimation(QSize size, qsizetype bytes) {
    std::mt19937 noise(7);
    std::vector<standin::GifWriter::Frame> frames;
    qsizetype written = 0;
    while (written < bytes) {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, noise() | 0xff000000);
        }
        frames.push_back({image, 10});
        // A noise frame holds about a byte a pixel.
        written += qsizetype(size.width()) * size.height();
    }
    return standin::GifWriter::encode(frames, 0);
}

}  // namespace

std::vector<Door> gifDoors() {
    return {
        {"GIF", "extension blocks and their sub-blocks (comments, applications, plain text)",
         "stepped over as they come, by the decoder and by GifBlocks: linear",
         "GifBlocks, the "
         "platform's decoder",
         [](qsizetype bytes) {
             QByteArray comment("\x21\xfe", 2);
             for (int block = 0; block < 255; ++block) comment.append('\xff').append(255, 'c');
             comment.append('\0');
             const QByteArray gif = gifOfOneFrame(QSize(16, 16), 256);
             return QByteArray(gif).insert(
                 gif.size() - 1 - frameOf(QSize(16, 16), 256).size(),
                 comment.repeated(std::max<qsizetype>(1, bytes / comment.size())));
         },
         [](const QByteArray&) { return gifOfOneFrame(QSize(16, 16), 256); }},
        {"GIF", "a frame's codes past its last pixel",
         "cut after the last pixel that can land before any decoder reads them", "GifCodeTrim",
         [](qsizetype bytes) { return gifOfOneFrame(QSize(16, 16), qint64(bytes) * 16 / 9); },
         [](const QByteArray&) { return gifOfOneFrame(QSize(16, 16), 256); }},
        {"GIF", "frames (1 x 1, on a 64 x 64 canvas)",
         "none counted: each costs its own rectangle and codes, read in turn as it plays",
         "GifFrameReach, the platform's decoder",
         [](qsizetype bytes) {
             return standin::FlatPicture::gif(QSize(64, 64), int(bytes / 23), QSize(1, 1));
         },
         [](const QByteArray& hostile) { return noiseAnimation(QSize(64, 64), hostile.size()); },
         true},
        {"GIF", "data after the trailer", "never read: the decoder stops at the trailer",
         "the platform's decoder",
         [](qsizetype bytes) {
             return gifOfOneFrame(QSize(16, 16), 256) + QByteArray(bytes, '\x2c');
         },
         [](const QByteArray&) { return gifOfOneFrame(QSize(16, 16), 256); }},
    };
}

}  // namespace bench::doors
