/*
 * Exercises QXHttpConnect and QXNetWorkData against the fixture's local server. Actions records
 * each call of a connection's success, failed and timeout actions, and NetworkListener records
 * what a QXNetWorkData delegate is told. Every request is built with
 * preCreateConnectRequestWithURL and only then started with startCreatedConnectWithFurtherInfo.
 * The test waits by running the main loop and syncing the network thread. The fixture installs a
 * reachable default context before each test, and after each test it cancels the connection and
 * settles before it removes that context. Time-outs are driven by advancing the fixture clock, not
 * by waiting in real time.
 */
#include "net/transport/QXHttpConnect.h"
#include "net/transport/QXNetWorkData.h"

#include "net/QXNetDefaultContext.h"

#include "platform/foundation/network_thread.h"

#include "AllocationLimit.h"
#include "StandinFixture.h"

#include <QRegularExpression>

#include <cerrno>

namespace paths = standin::paths;

namespace {

// What the three actions of a connection were handed.
struct Actions {
    // One call of an action: its name, the result it was handed, and the further info given when
    // the request started.
    struct Call {
        QString action;
        QVariant result;
        QVariant info;
    };
    std::vector<Call> calls;
    // Handed to setTarget as the connection's target; Actions keeps a shared owner of it, so it
    // lives as long as the test's Actions.
    std::shared_ptr<int> target = std::make_shared<int>(0);

    // Builds one recording closure per name, passed in the order success, failed, timeout, so each
    // call is appended to calls under its own name.
    void attach(QXHttpConnect& connection) {
        // The closures capture this, so an Actions must outlive every call the connection makes to
        // them.
        auto record = [this](const QString& name) {
            return [this, name](const QVariant& result, const QVariant& info) {
                calls.push_back({name, result, info});
            };
        };
        connection.setTarget(target, record("success"), record("failed"), record("timeout"));
    }
};

// The first of each pair is the code the delegate received; the tests below expect 0, -1 or -2
// there.
struct NetworkListener : QXNetWorkDataDelegate {
    void networkData(QXNetWorkData&, int successful, const QString& statusString) override {
        results.emplace_back(successful, statusString);
    }
    std::vector<std::pair<int, QString>> results;
};

}  // namespace

class QXHttpConnectTest : public StandinFixture {
protected:
    // A fresh context marked reachable, so each test starts reachable unless it turns the flag off
    // itself.
    void SetUp() override {
        StandinFixture::SetUp();
        context_ = std::make_shared<QXNetDefaultContext>();
        context_->setConnectionReachabil(true);
        QXNetContext::install(context_);
    }
    void TearDown() override {
        // Cancelling first and then settling lets work already queued on the network thread and
        // main loop finish before the context is removed.
        connection_->cancelConnection();
        settle();
        QXNetContext::install(nullptr);
        StandinFixture::TearDown();
    }

    // Returns whether count calls arrived before the loop gave up; it settles either way, so late
    // callbacks don't reach TearDown.
    bool waitForCalls(std::size_t count) {
        const bool done = runMainLoopUntil([&] { return actions_.calls.size() >= count; });
        settle();
        return done;
    }
    void settle() {
        // Three empty sync rounds let network-thread work, and work that such work queues again,
        // run before the main loop is drained of what it posted.
        for (int round = 0; round < 3; ++round) ns::NetworkThread::shared().sync([] {});
        drainMainLoop();
    }
    // The info is handed back unchanged to whichever action ends the request.
    void start(const QString& path, const QVariant& info = QVariant()) {
        connection_->preCreateConnectRequestWithURL(server().url(path));
        connection_->startCreatedConnectWithFurtherInfo(info);
    }

    std::shared_ptr<QXNetDefaultContext> context_;
    std::shared_ptr<QXHttpConnect> connection_ = std::make_shared<QXHttpConnect>();
    Actions actions_;
};

TEST_F(QXHttpConnectTest, TheWholeBodyComesAsBytesOrAsItsDecodedTree) {
    actions_.attach(*connection_);
    connection_->preCreateConnectRequestWithURL(server().url("/echo/plain"));
    connection_->setHttpMethod("POST");
    connection_->setHttpHeader({{"interface", "x"}, {"customerId", "710"}});
    connection_->setHttpBody("a=1");
    connection_->startCreatedConnectWithFurtherInfo(QString("info"));
    // The connection reports itself busy as soon as it starts, and not once the success action has
    // run.
    EXPECT_TRUE(connection_->isRequesting());
    ASSERT_TRUE(waitForCalls(1));
    ASSERT_EQ(actions_.calls[0].action, "success");
    EXPECT_EQ(actions_.calls[0].info, QVariant("info"));
    // With JSON decoding off, the result is the raw body bytes, which the echo endpoint reports as
    // JSON text.
    const QByteArray bytes = actions_.calls[0].result.toByteArray();
    EXPECT_TRUE(bytes.contains("\"body\":\"a=1\"")) << bytes.toStdString();
    EXPECT_EQ(connection_->reponseStatusCode(), 200);
    EXPECT_FALSE(connection_->isRequesting());
    EXPECT_EQ(server().requests(paths::kEcho)[0].header("customerId"), "710");

    // Decoded whole: a tree; a body that is not JSON gives no tree, and no failure.
    connection_->setJsonEncode(true);
    // The server gzips only the next reply, so the tree in the result shows that the body was
    // unzipped and then parsed.
    connection_->setGzipEncode(true);
    server().setFault({.prefix = paths::kEcho, .gzip = true, .times = 1});
    start("/echo/tree");
    ASSERT_TRUE(waitForCalls(2));
    ASSERT_EQ(actions_.calls[1].action, "success");
    EXPECT_EQ(actions_.calls[1].result.toMap().value("path").toString(), "/echo/tree");

    // A body that can't be parsed still goes to success, but with an invalid QVariant as the
    // result.
    server().setFault({.prefix = paths::kEcho, .garbage = true, .times = 1});
    start("/echo/garbage");
    ASSERT_TRUE(waitForCalls(3));
    EXPECT_EQ(actions_.calls[2].action, "success");
    EXPECT_FALSE(actions_.calls[2].result.isValid());
    EXPECT_FALSE(connection_->jsonEncodeFromData(QString("{}")).isValid()) << "text is no data";
}

TEST_F(QXHttpConnectTest, ABodyThereIsNoMemoryForFailsItsOwnLoad) {
    // The limit only works when the test controls the allocator.
    if (!AllocationLimit::available()) GTEST_SKIP() << "the allocator is the sanitizer's";
    actions_.attach(*connection_);
    server().setFault({.prefix = paths::kEcho, .endless = true, .times = 1});
    {
        // The endless body is read inside a 2 MiB limit that ends with the block, so the request
        // fails with ENOMEM. The same connection then completes a normal request once the limit is
        // gone.
        const AllocationLimit limit(2 * 1024 * 1024);
        start("/echo/endless");
        ASSERT_TRUE(waitForCalls(1));
    }
    EXPECT_EQ(actions_.calls[0].action, "failed");
    EXPECT_EQ(connection_->errorCode(), ENOMEM);
    start("/echo/after");
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(actions_.calls[1].action, "success");
}

// A QXNetWorkData whose connection decodes JSON reports exactly one result, with code 0 and the
// unreachable message, and keeps error code 0.
TEST_F(QXHttpConnectTest, DecodingAsTheBodyArrivesFailsAtTheResponseWithCodeZero) {
    auto request = std::make_shared<QXNetWorkData>();
    auto listener = std::make_shared<NetworkListener>();
    request->setDelegate(listener);
    const auto connection = request->httpRequest();
    connection->setJsonEncode(true);
    // Links the connection to the request, so its outcome reaches the listener.
    request->setHttpConnectFinishedMethod(connection);
    connection->preCreateConnectRequestWithURL(server().url("/echo/x"));
    connection->startCreatedConnectWithFurtherInfo(QVariant());
    ASSERT_TRUE(runMainLoopUntil([&] { return !listener->results.empty(); }));
    settle();
    ASSERT_EQ(listener->results.size(), 1u);
    EXPECT_EQ(listener->results[0].first, 0);
    EXPECT_EQ(listener->results[0].second, QXNetWorkData::kUnreachableMessage);
    EXPECT_EQ(request->getErrorCode(), 0);
}

TEST_F(QXHttpConnectTest, TheTimeOutRunsOnTheClock) {
    server().setFault({.prefix = paths::kEcho, .delayMs = 60000});
    actions_.attach(*connection_);
    connection_->preCreateConnectRequestWithURL(server().url("/echo/slow"));
    connection_->setTimeOut(5);
    connection_->startCreatedConnectWithFurtherInfo(7);
    // Clock time only counts once the server holds the request. At 4 s of a 5 s limit nothing
    // fires; at 5 s the timeout action runs with info 7 and error code -1001.
    ASSERT_TRUE(runMainLoopUntil([&] { return !server().requests(paths::kEcho).empty(); }));
    settle();
    clock().advance(4s);
    settle();
    EXPECT_TRUE(actions_.calls.empty());
    clock().advance(1s);
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(actions_.calls[0].action, "timeout");
    EXPECT_EQ(actions_.calls[0].info, QVariant(7));
    EXPECT_EQ(connection_->errorCode(), -1001);
}

TEST_F(QXHttpConnectTest, TheRequestBaseTellsTimeOutsAndFailuresByReachability) {
    server().setFault({.prefix = paths::kEcho, .delayMs = 60000});
    auto request = std::make_shared<QXNetWorkData>();
    auto listener = std::make_shared<NetworkListener>();
    request->setDelegate(listener);
    // Each run takes a fresh connection from the same request. For a time-out it waits until the
    // server has the request, then advances 10 s, matching setTimeOut(10).
    auto run = [&](const QString& url, bool reachable, bool timeOut) {
        context_->setConnectionReachabil(reachable);
        const std::size_t before = listener->results.size();
        const std::size_t received = server().requests(paths::kEcho).size();
        const auto connection = request->httpRequest();
        request->setHttpConnectFinishedMethod(connection);
        connection->preCreateConnectRequestWithURL(url);
        connection->setTimeOut(10);
        connection->startCreatedConnectWithFurtherInfo(QVariant());
        if (timeOut) {
            EXPECT_TRUE(runMainLoopUntil(
                [&] { return server().requests(paths::kEcho).size() > received; }));
            settle();
            clock().advance(10s);
        }
        EXPECT_TRUE(runMainLoopUntil([&] { return listener->results.size() > before; }));
        settle();
        return listener->results.back();
    };
    auto slow = server().url("/echo/slow");
    // Port 1 on loopback refuses connections, so this URL fails at once without any time-out.
    const auto refused = QStringLiteral("http://127.0.0.1:1/");
    // A time-out gives -1 when reachable and -2 when not; a refusal gives 0 when reachable and -2,
    // with the unreachable message, when not.
    EXPECT_EQ(run(slow, true, true).first, -1);
    EXPECT_EQ(run(slow, false, true).first, -2);
    EXPECT_EQ(run(refused, true, false).first, 0);
    EXPECT_EQ(run(refused, false, false).first, -2);
    EXPECT_EQ(listener->results.back().second, QXNetWorkData::kUnreachableMessage);

    // Held from the start to the end of a request only.
    auto held = std::make_shared<NetworkListener>();
    // The test drops its own owner, yet the request keeps the delegate alive until
    // cancelHttpConnect releases it.
    const std::weak_ptr<NetworkListener> heldWatch = held;
    request->setDelegate(held);
    request->setHttpConnectFinishedMethod(request->httpRequest());
    held.reset();
    EXPECT_FALSE(heldWatch.expired());
    request->cancelHttpConnect();
    EXPECT_TRUE(heldWatch.expired());
}

TEST_F(QXHttpConnectTest, ALongConnectionHandsOverEveryChunkAsText) {
    // Two script segments are sent 150 ms apart on the stream endpoint.
    server().setStream(
        {.segments = {"<script>a</script>", "<script>b</script>"}, .count = 2, .intervalMs = 150});
    actions_.attach(*connection_);
    connection_->setLongConnect(true);
    // In long-connection mode each chunk reaches success as text. A third success with empty bytes
    // marks the end of the stream.
    start(QString(paths::kStreamReceive) + "?userid=7");
    ASSERT_TRUE(waitForCalls(3));
    ASSERT_EQ(actions_.calls.size(), 3u);
    EXPECT_EQ(actions_.calls[0].result, QVariant("<script>a</script>"));
    EXPECT_EQ(actions_.calls[1].result, QVariant("<script>b</script>"));
    // The end of the stream: nothing was kept.
    EXPECT_TRUE(actions_.calls[2].result.toByteArray().isEmpty());
}

// Given entries are kept. Accept-Encoding is set to gzip, and ClientTimeStamp is a year, month and
// day, then hours and minutes, where every part but the year may have one digit.
TEST(QXNetWorkDataTest, TheStatisticHeadersCarryTheLocalTimeOfTheClock) {
    const QVariantMap stamped = QXNetWorkData::setStatisticInfoInHeadField({{"a", "1"}});
    EXPECT_EQ(stamped.value("a"), QVariant("1"));
    EXPECT_EQ(stamped.value("Accept-Encoding"), QVariant("gzip"));
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{1,2}-\\d{1,2} \\d{1,2}:\\d{1,2}$")
                    .match(stamped.value("ClientTimeStamp").toString())
                    .hasMatch());
}
