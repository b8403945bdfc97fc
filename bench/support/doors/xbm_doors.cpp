#include "bench/support/doors/door.h"

namespace bench::doors {

namespace {

// An XBM of 16 x 16 pixels with `lines` lines of comment between its header and its values.
QByteArray xbmWithLines(qsizetype lines) {
    QByteArray text("#define picture_width 16\n#define picture_height 16\n");
    text += QByteArray("/* a line of comment that the reader goes past */\n").repeated(lines);
    text += "static char picture_bits[] = {\n";
    for (int value = 0; value < 32; ++value) text += "0x55, ";
    return text + "};\n";
}

}  // namespace

std::vector<Door> xbmDoors() {
    return {
        {"XBM", "text between the header and the values", "read line by line as it comes: linear",
         "the platform's decoder", [](qsizetype bytes) { return xbmWithLines(bytes / 52); },
         [](const QByteArray&) { return xbmWithLines(0); }},
    };
}

}  // namespace bench::doors
