/*
 * Routes libtiff's process-wide warning and error handlers into DecodeScope::warn, formatting each
 * message and joining its lines; keep() installs both handlers once, however many threads call it.
 */
#include "platform/pictures/tiff/tiff_warnings.h"

#include "platform/pictures/decode_scope.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace pictures {

namespace {

void toDecode(const char* module, const char* format, va_list arguments) {
    char text[512];
    // Output longer than 511 bytes is cut off, still null-terminated.
    std::vsnprintf(text, sizeof text, format, arguments);
    // Some of its texts run over several lines.
    const QString said = QString::fromUtf8(text).simplified();
    DecodeScope::warn(
        module != nullptr ? QStringLiteral("%1: %2").arg(QString::fromUtf8(module), said) : said);
}

}  // namespace

void TiffWarnings::keep() {
    static std::once_flag kept;
    std::call_once(kept, [] {
        TIFFSetWarningHandler(toDecode);
        TIFFSetErrorHandler(toDecode);
    });
}

}  // namespace pictures
