#pragma once

#include <QByteArray>
#include <QtEndian>

namespace standin {

// The first `bytes` bytes of `value` written lowest first, as WebP, TIFF, BMP and icon files
// hold their numbers.
inline QByteArray littleEndian(quint32 value, int bytes = 4) {
    QByteArray field(4, '\0');
    qToLittleEndian(value, field.data());
    return field.left(bytes);
}

// `value` written highest byte first, as PNG files hold their numbers.
inline QByteArray bigEndian(quint32 value) {
    QByteArray field(4, '\0');
    qToBigEndian(value, field.data());
    return field;
}

}  // namespace standin
