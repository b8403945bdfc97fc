/*
 * Tests the memory and file variants of OutputStream: how expectBytes() reserves room in memory,
 * and how a write that cannot get memory puts the stream into its error state. The memory tests
 * read the stream's bytes through written(). The file test checks that a hint changes neither the
 * offset nor the contents.
 */
#include "platform/foundation/stream.h"

#include "platform/foundation/received_body.h"

#include "AllocationLimit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

namespace {

QByteArray written(ns::OutputStream& stream) {
    // A stream that did not write to memory yields an empty array here.
    return stream.dataWrittenToMemory().value_or(QByteArray());
}

TEST(MemoryOutputStreamTest, BytesExpectedGetAFirstRoomBesideWhatIsHeld) {
    auto stream = ns::OutputStream::toMemory();
    stream->open();
    ASSERT_EQ(stream->write("head", 4), 4);
    // Expecting 20 MB after 4 bytes reserves only kFirstRoom beyond them, not the announced size.
    stream->expectBytes(20 * 1024 * 1024);
    const QByteArray held = written(*stream);
    EXPECT_GE(held.capacity(), 4 + ns::ReceivedBody::kFirstRoom);
    EXPECT_LT(held.capacity(), 2 * ns::ReceivedBody::kFirstRoom);
    EXPECT_EQ(held, "head");
}

TEST(MemoryOutputStreamTest, AWriteThereIsNoMemoryForFailsTheStream) {
    if (!AllocationLimit::available()) GTEST_SKIP() << "the allocator is the sanitizer's";
    auto stream = ns::OutputStream::toMemory();
    stream->open();
    ASSERT_EQ(stream->write("head", 4), 4);
    const QByteArray large(2 * 1024 * 1024, 'l');
    {
        const AllocationLimit limit(1024 * 1024);
        // The failed write returns -1 and leaves the 4 bytes already written in place.
        EXPECT_EQ(stream->write(large.constData(), large.size()), -1);
    }
    EXPECT_EQ(stream->streamStatus(), ns::StreamStatus::Error);
    // In its error state the stream reports no space for further writes.
    EXPECT_FALSE(stream->hasSpaceAvailable());
    ASSERT_TRUE(stream->streamError());
    EXPECT_EQ(stream->streamError()->code(), ENOMEM);
    EXPECT_EQ(written(*stream), "head");
}

TEST(MemoryOutputStreamTest, BytesPastTheRoomAreKeptAll) {
    auto stream = ns::OutputStream::toMemory();
    stream->open();
    stream->expectBytes(8);
    const QByteArray more(64 * 1024, 'm');
    ASSERT_EQ(stream->write("12345678", 8), 8);
    // Bytes beyond the 8 expected still fit, because the expected count is only a hint.
    ASSERT_EQ(stream->write(more.constData(), more.size()), more.size());
    EXPECT_EQ(written(*stream), "12345678" + more);
}

TEST(MemoryOutputStreamTest, NoBytesOrLessMakeNoRoom) {
    auto stream = ns::OutputStream::toMemory();
    stream->open();
    // A count of zero or below reserves nothing, so the capacity stays 0.
    stream->expectBytes(0);
    stream->expectBytes(-1);
    EXPECT_EQ(written(*stream).capacity(), 0);
    EXPECT_TRUE(written(*stream).isEmpty());
}

TEST(FileOutputStreamTest, BytesExpectedChangeNothingOnDisk) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("body"));
    auto stream = ns::OutputStream::toFileAtPath(path, false);
    stream->open();
    stream->expectBytes(1024 * 1024);
    ASSERT_EQ(stream->write("abc", 3), 3);
    stream->close();
    EXPECT_EQ(stream->fileCurrentOffset(), 3u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "abc");
}

}  // namespace
