/*
 * Checks how ReceivedBody grows its buffer as a body arrives after expect() is told the announced
 * length, and what happens when memory runs out. The first test feeds bodies in pieces and bounds
 * the capacity after every append. The second uses AllocationLimit to make one append fail, then
 * checks the held bytes are untouched and that a later append works again.
 */
#include "platform/foundation/received_body.h"

#include "AllocationLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace {

using ns::ReceivedBody;

// Slack for the buffer's own end mark and alignment.
constexpr qsizetype kBufferSlack = 64;

TEST(ReceivedBodyTest, RoomFollowsWhatArrivesAndAnHonestLengthEndsInABufferOfItsSize) {
    constexpr qint64 kOdd = 300 * 1024 + 1;  // just past a power of two's half
    struct Case {
        const char* what;
        qint64 announced;
        qint64 body;
        qint64 piece;
        bool honest;
    };
    // An honest case announces exactly the length it sends; a length of -1 stands for nothing
    // announced.
    const Case cases[] = {
        {"an honest length, 16 KB at a time", kOdd, kOdd, 16 * 1024, true},
        {"an honest length in one piece", kOdd, kOdd, kOdd, true},
        {"an honest length within the first room", 1000, 1000, 100, true},
        {"20 MB announced, nothing sent", 20 << 20, 0, 1, false},
        {"20 MB announced, 100 KB sent", 20 << 20, 100 * 1024, 16 * 1024, false},
        {"more than announced, as a compressed body", 1000, kOdd, 16 * 1024, false},
        {"nothing announced", -1, kOdd, 16 * 1024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReceivedBody body;
        body.expect(c.announced);
        const QByteArray sent(c.body, 'b');
        // The last piece may be shorter: for kOdd in 16 KB pieces, mid() returns only the single
        // byte left past 300 KB.
        for (qint64 at = 0; at < c.body; at += c.piece) {
            ASSERT_TRUE(body.append(sent.mid(at, c.piece)));
            // Never more than twice what is held, nor than the first room.
            const qsizetype held = body.bytes().size();
            EXPECT_LE(body.bytes().capacity(),
                      2 * std::max(held, ReceivedBody::kFirstRoom) + kBufferSlack);
        }
        EXPECT_EQ(body.bytes(), sent);
        EXPECT_LE(body.bytes().capacity(),
                  2 * std::max<qsizetype>(c.body, ReceivedBody::kFirstRoom) + kBufferSlack);
        // Only when the announced length matched do the bytes end in a buffer no larger than the
        // body plus the slack.
        if (c.honest) {
            EXPECT_LE(body.bytes().capacity(), c.body + kBufferSlack);
        }
    }
}

TEST(ReceivedBodyTest, BytesThereIsNoMemoryForAreRefusedAndWhatIsHeldStays) {
    if (!AllocationLimit::available()) GTEST_SKIP() << "the allocator is the sanitizer's";
    const QByteArray large(2 * 1024 * 1024, 'l');
    // The refusal must hold both with no length announced and with a large one announced.
    for (const qint64 announced : {qint64(-1), qint64(20 << 20)}) {
        SCOPED_TRACE(announced);
        ReceivedBody body;
        body.expect(announced);
        ASSERT_TRUE(body.append("head"));
        {
            // The limit ends at the closing brace, so the append after it has its memory back.
            const AllocationLimit limit(1024 * 1024);
            EXPECT_FALSE(body.append(large));
        }
        EXPECT_EQ(body.bytes(), "head");
        // Memory found again, the body takes bytes again.
        EXPECT_TRUE(body.append(large));
        EXPECT_EQ(body.bytes().size(), 4 + large.size());
    }
    // The refusal is reported as ENOMEM, which the stream tests below expect as well.
    EXPECT_EQ(ReceivedBody::noMemoryError().code(), ENOMEM);
}

}  // namespace
