#pragma once

// The structures of each picture format whose count or size the bytes choose, apart from the
// declared picture: for each, its bound, what enforces it, and a writer of the worst file within
// the bound beside an honest picture of the same declared size (its twin), so that
// pictures_doors_bench can weigh the one against the other at any file size.

#include <QByteArray>
#include <QSize>

#include <functional>
#include <vector>

namespace bench::doors {

struct Door {
    // The format ("JPEG", "PNG", ...) and the structure ("COM segments", "zTXt chunks").
    const char* format;
    const char* structure;
    // The bound, in words ("dropped before any decoder reads them"), and what enforces it (a
    // class of the app, a library's own limit).
    const char* bound;
    const char* enforcedBy;
    // The worst file within the bound of about `bytes` bytes (none larger than twice that).
    std::function<QByteArray(qsizetype bytes)> hostile;
    // An honest picture of the size, format and kind that `hostile` declares.
    std::function<QByteArray(const QByteArray& hostile)> twin;
    // Whether a decode reads every frame, as an animation plays, rather than the first.
    bool animation = false;
};

// A photo of `size` with detail everywhere, written by the platform's JPEG writer.
QByteArray photoJpeg(QSize size, bool progressive, bool grey = false);

// The doors of each format, one file each in this folder.
std::vector<Door> jpegDoors();
std::vector<Door> pngDoors();
std::vector<Door> gifDoors();
std::vector<Door> webpDoors();
std::vector<Door> tiffDoors();
std::vector<Door> bmpDoors();
std::vector<Door> iconDoors();
std::vector<Door> xbmDoors();

}  // namespace bench::doors
