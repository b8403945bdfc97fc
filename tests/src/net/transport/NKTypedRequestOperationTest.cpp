/*
 * Tests the typed request operations (JSON, image, property list, XML) and the network activity
 * indicator manager against the fixture's server, whose faults (content type, body, gzip, hold,
 * picture size) the tests set per prefix. JSON loads go through loadJSON and images through
 * loadImage: each records what the success or failure block was told in a shared TypedOutcome,
 * then runs the main loop until a block has run. HeldBudget takes the whole picture decoding
 * budget so that a large picture's decode waits, which lets tests watch the main thread,
 * concurrent readers and cancels during that wait. Two ProcessEndChild tests run in a child
 * process started by the parent tests, which compare the child's end log against an expected text.
 */
#include "net/transport/NKImageRequestOperation.h"
#include "net/transport/NKJSONRequestOperation.h"
#include "net/transport/NKNetworkActivityIndicatorManager.h"
#include "net/transport/NKPropertyListRequestOperation.h"
#include "net/transport/NKXMLRequestOperation.h"

#include "platform/pictures/decoding_budget.h"
#include "platform/uikit/application.h"

#include "Gate.h"
#include "HangWait.h"
#include "ProcessEndChild.h"
#include "TransportFixture.h"
#include "standin/Endpoints.h"

#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

namespace {

// Waits without running the main loop until `done`; false after kHangWait of real time (a
// broken test).
bool waitOffTheMainLoop(const std::function<bool()>& done) {
    // The deadline is fixed once on the steady clock, so the limit is real elapsed time however
    // often `done` is polled.
    const auto deadline = std::chrono::steady_clock::now() + kHangWait;
    // `done` is checked before the deadline, so a condition already true returns true at once,
    // even past the limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Yields instead of running the main loop, so work queued on the main queue makes no
        // progress while this waits.
        std::this_thread::yield();
    }
    return true;
}

// The whole decoding budget, held so that the decode of a picture of a million pixels or more
// waits for its share until the test gives it back. Past kHangWait of real time it is given
// back anyway, and ranOut() tells the test that what it waited for came only then.
class HeldBudget {
public:
    // The share is taken before the watchdog starts, so the watchdog's reset always has a share to
    // give back.
    HeldBudget()
        : share_(pictures::DecodingBudget::take(pictures::DecodingBudget::kBytes)),
          watchdog_([this] {
              std::unique_lock lock(mutex_);
              // wait_for with a predicate returns false only when kHangWait passes without
              // giveBack(), so ranOut_ is true just in that case, and spurious wakeups are
              // ignored.
              ranOut_ = !changed_.wait_for(lock, kHangWait, [this] { return givenBack_; });
              // The share is dropped under the lock in both cases, returning the budget, so a
              // waiting decode can go on.
              share_ = {};
          }) {}
    // Gives back before joining: without it the join would wait out the whole kHangWait. A second
    // giveBack() after the test's own only sets the flag again.
    ~HeldBudget() {
        giveBack();
        watchdog_.join();
    }
    HeldBudget(const HeldBudget&) = delete;
    HeldBudget& operator=(const HeldBudget&) = delete;

    // The flag is set under the mutex so the watchdog's predicate cannot miss it; the notify comes
    // after the lock is released.
    void giveBack() {
        {
            std::lock_guard lock(mutex_);
            givenBack_ = true;
        }
        changed_.notify_all();
    }
    // Read under the same mutex the watchdog writes it under.
    [[nodiscard]] bool ranOut() {
        std::lock_guard lock(mutex_);
        return ranOut_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool givenBack_ = false;
    bool ranOut_ = false;
    pictures::DecodingBudget::Share share_;
    // Declared last so the thread starts only after the mutex, the condition variable, both flags
    // and the share exist, and is destroyed first.
    std::thread watchdog_;
};

// An image operation that counts the decodes of its body.
class CountingImageOperation : public NKImageRequestOperation {
public:
    using NKImageRequestOperation::NKImageRequestOperation;
    // Tests call this after completion and after extra responseImage() calls to show that the body
    // was decoded once.
    [[nodiscard]] int decodes() const { return decodes_; }

protected:
    // Counts every call, including ones that yield no picture, then defers to the base decode.
    [[nodiscard]] Image decodedImage(const QByteArray& data) const override {
        ++decodes_;
        return NKImageRequestOperation::decodedImage(data);
    }

private:
    // Mutable because decodedImage is const; atomic because decodes may run on the processing
    // queue while other threads read the count.
    mutable std::atomic<int> decodes_{0};
};

// What a typed factory's blocks were told.
template <class Result>
struct TypedOutcome {
    int successes = 0;
    int failures = 0;
    // Starts true and is overwritten by whichever block ran last; loadImage never sets it.
    bool onMainThread = true;
    // Value-initialized, so a block that never assigns it leaves an invalid QVariant or an empty
    // image, which tests check.
    Result result{};
    std::optional<ns::Error> error;
    // Tests expect this to be exactly 1: a second call from either block would show up here.
    [[nodiscard]] int calls() const { return successes + failures; }
};

class NKTypedRequestOperationTest : public TransportFixture {
protected:
    using JSONOutcome = TypedOutcome<QVariant>;

    // Builds the operation through the JSON factory, so the blocks receive the decoded JSON rather
    // than raw bytes.
    std::shared_ptr<JSONOutcome> loadJSON(const QString& path) {
        auto outcome = std::make_shared<JSONOutcome>();
        auto operation = NKJSONRequestOperation::JSONRequestOperationWithRequest(
            request(path),
            [outcome](const ns::URLRequest&, const auto&, const QVariant& JSON) {
                ++outcome->successes;
                outcome->onMainThread = ns::MainQueue::isMainThread();
                outcome->result = JSON;
            },
            [outcome](const ns::URLRequest&, const auto&, const ns::Error& error,
                      const QVariant& JSON) {
                ++outcome->failures;
                outcome->onMainThread = ns::MainQueue::isMainThread();
                outcome->error = error;
                // The failure block keeps the JSON too, so tests can check that a body rejected
                // before decoding leaves the result invalid.
                outcome->result = JSON;
            });
        // Started directly rather than through a queue.
        operation->start();
        // EXPECT rather than ASSERT, so the outcome is still returned and the caller's checks
        // report the counts.
        EXPECT_TRUE(runMainLoopUntil([&] { return outcome->calls() > 0; }));
        // Draining after the first call lets a second call, if there were one, land before the
        // caller checks the counts.
        drainNetworkThread();
        drainMainLoop();
        return outcome;
    }

    // Takes an operation the caller built, so tests can pass a subclass or read the scale first.
    std::shared_ptr<TypedOutcome<NKImageRequestOperation::Image>> loadImage(
        const std::shared_ptr<NKImageRequestOperation>& operation) {
        auto outcome = std::make_shared<TypedOutcome<NKImageRequestOperation::Image>>();
        operation->setCompletionBlockWithSuccess(
            [outcome](const auto&, const QVariant& image) {
                ++outcome->successes;
                // value<Image>() yields an empty image when the QVariant holds none, as for an
                // empty body or bytes that are no picture.
                outcome->result = image.value<NKImageRequestOperation::Image>();
            },
            [outcome](const auto&, const ns::Error& error) {
                ++outcome->failures;
                outcome->error = error;
            });
        operation->start();
        EXPECT_TRUE(runMainLoopUntil([&] { return outcome->calls() > 0; }));
        // Only the main loop is drained here, not the network thread.
        drainMainLoop();
        return outcome;
    }
};

TEST_F(NKTypedRequestOperationTest, JSONRepliesDecodeOffTheMainThreadAndArriveOnIt) {
    // The echo endpoint returns its own path in the JSON body, which ties the result to this
    // request.
    const auto outcome = loadJSON("/echo/json");
    ASSERT_EQ(outcome->successes, 1);
    EXPECT_EQ(outcome->failures, 0);
    // Shows the success block ran on the main thread.
    EXPECT_TRUE(outcome->onMainThread);
    EXPECT_EQ(outcome->result.toMap().value("path").toString(), "/echo/json");
}

TEST_F(NKTypedRequestOperationTest, GzippedJSONDecodes) {
    // With gzip on, the same echo body comes compressed and must still decode to the same map.
    server().setFault({.prefix = standin::paths::kEcho, .gzip = true});
    const auto outcome = loadJSON("/echo/gzip");
    ASSERT_EQ(outcome->successes, 1);
    EXPECT_EQ(outcome->result.toMap().value("path").toString(), "/echo/gzip");
}

// The content type is checked before any decoding: text/html with a body fails with -1016, and the
// description lists the accepted types.
TEST_F(NKTypedRequestOperationTest, HTMLWithABodyFailsWith1016) {
    server().setFault({.prefix = standin::paths::kEcho, .contentType = "text/html"});
    const auto outcome = loadJSON("/echo/html");
    ASSERT_EQ(outcome->failures, 1);
    EXPECT_EQ(outcome->error->domain(), "NetKitErrorDomain");
    EXPECT_EQ(outcome->error->code(), -1016);
    EXPECT_EQ(outcome->error->localizedDescription(),
              "Expected content type {(\n    \"application/json\",\n    \"text/json\",\n    "
              "\"text/javascript\"\n)}, got text/html");
    EXPECT_FALSE(outcome->result.isValid());  // never decoded
}

// Unlike the test above, the same wrong type with an empty body reaches the success block, with
// nothing decoded.
TEST_F(NKTypedRequestOperationTest, AWrongTypeWithAnEmptyBodyIsNoError) {
    server().setFault({.prefix = standin::paths::kEcho, .body = "", .contentType = "text/html"});
    const auto outcome = loadJSON("/echo/empty");
    ASSERT_EQ(outcome->successes, 1);
    EXPECT_FALSE(outcome->result.isValid());
}

// A body of one space is taken as no value: success, with an invalid result and no reader error.
TEST_F(NKTypedRequestOperationTest, ASingleSpaceIsNilWithoutAnError) {
    server().setFault(
        {.prefix = standin::paths::kEcho, .body = " ", .contentType = "application/json"});
    const auto outcome = loadJSON("/echo/space");
    ASSERT_EQ(outcome->successes, 1);
    EXPECT_FALSE(outcome->result.isValid());
}

// Cut-off JSON passes the type check and fails in the reader, so the error carries
// kJsonErrorDomain rather than NetKitErrorDomain.
TEST_F(NKTypedRequestOperationTest, TextThatIsNotJSONFailsWithTheReadersError) {
    server().setFault(
        {.prefix = standin::paths::kEcho, .body = "{\"a\":", .contentType = "application/json"});
    const auto outcome = loadJSON("/echo/broken");
    ASSERT_EQ(outcome->failures, 1);
    EXPECT_EQ(outcome->error->domain(), kJsonErrorDomain);
    EXPECT_FALSE(outcome->result.isValid());
}

// Bytes that are not UTF-8 fail with -1016 and a decoding message, rather than succeeding with an
// invalid result.
TEST_F(NKTypedRequestOperationTest, BytesThatAreNoTextFailInsteadOfSucceedingWithNothing) {
    server().setFault(
        {.prefix = standin::paths::kEcho, .contentType = "application/json", .garbage = true});
    const auto outcome = loadJSON("/echo/garbage");
    EXPECT_EQ(outcome->successes, 0);
    ASSERT_EQ(outcome->failures, 1);
    EXPECT_EQ(outcome->error->code(), -1016);
    EXPECT_EQ(outcome->error->localizedDescription(),
              "Operation responseData failed decoding as a UTF-8 string");
}

// red.png is 8 pixels wide (see the last load test): at the default scale 2 that is 4 points, and
// at scale 1, 8.
TEST_F(NKTypedRequestOperationTest, ImagesDecodeAtTheOperationsScale) {
    auto operation = std::make_shared<NKImageRequestOperation>(request("/img/test/red.png"));
    EXPECT_DOUBLE_EQ(operation->imageScale(), 2.0);
    const auto outcome = loadImage(operation);
    ASSERT_EQ(outcome->successes, 1);
    ASSERT_TRUE(outcome->result);
    EXPECT_DOUBLE_EQ(outcome->result->scale(), 2.0);
    EXPECT_DOUBLE_EQ(outcome->result->size().width, 4.0);

    operation->setImageScale(1);
    const auto rescaled = operation->responseImage();
    ASSERT_TRUE(rescaled);
    // A different object: changing the scale makes responseImage() build a new image rather than
    // return the delivered one.
    EXPECT_NE(rescaled, outcome->result);
    EXPECT_DOUBLE_EQ(rescaled->scale(), 1.0);
    EXPECT_DOUBLE_EQ(rescaled->size().width, 8.0);
}

TEST_F(NKTypedRequestOperationTest, ImageFailuresAndEmptyImages) {
    // Each setFault on /img/ below serves the next load; loads run one after another.
    server().setFault({.prefix = "/img/", .body = "<html></html>", .contentType = "text/html"});
    const auto html =
        loadImage(std::make_shared<NKImageRequestOperation>(request("/img/test/red.png")));
    ASSERT_EQ(html->failures, 1);
    EXPECT_EQ(html->error->code(), -1016);

    server().setFault({.prefix = "/img/", .body = "", .contentType = "image/png"});
    const auto empty =
        loadImage(std::make_shared<NKImageRequestOperation>(request("/img/test/red.png")));
    // An empty body with an image type is a success with no image, not a failure.
    ASSERT_EQ(empty->successes, 1);
    EXPECT_FALSE(empty->result);

    // Bytes that are no picture: nothing, decoded once however often asked for.
    server().setFault({.prefix = "/img/", .body = "no picture", .contentType = "image/png"});
    auto noPicture = std::make_shared<CountingImageOperation>(request("/img/test/red.png"));
    const auto notDecoded = loadImage(noPicture);
    ASSERT_EQ(notDecoded->successes, 1);
    EXPECT_FALSE(notDecoded->result);
    EXPECT_FALSE(noPicture->responseImage());
    // Neither the completion nor the later responseImage() decodes again after a decode that found
    // no picture.
    EXPECT_EQ(noPicture->decodes(), 1);
}

// The factory's processing block sits between decode and success, and its result is what the
// success block receives.
TEST_F(NKTypedRequestOperationTest, TheImageFactoryRunsTheProcessingBlockBeforeSuccess) {
    std::shared_ptr<ui::Image> delivered;
    std::atomic<bool> processedOffMain{false};
    auto operation = NKImageRequestOperation::imageRequestOperationWithRequest(
        request("/img/test/blue.jpg"),
        [&](const std::shared_ptr<ui::Image>& image) {
            // Recorded in an atomic because the block runs on another thread and is read on this
            // one.
            processedOffMain = !ns::MainQueue::isMainThread();
            // Rebuilds the picture at scale 1, so a delivered scale of 1.0 shows the success block
            // got the processed image, not the decoded one at scale 2.
            return ui::Image::imageWithQImage(image->pixels(), 1);
        },
        [&](const ns::URLRequest&, const auto& response, const std::shared_ptr<ui::Image>& image) {
            EXPECT_EQ(response->statusCode(), 200);
            delivered = image;
        },
        nullptr);
    operation->start();
    // ASSERT, because dereferencing `delivered` below needs it set.
    ASSERT_TRUE(runMainLoopUntil([&] { return delivered != nullptr; }));
    EXPECT_TRUE(processedOffMain.load());
    EXPECT_DOUBLE_EQ(delivered->scale(), 1.0);
    EXPECT_DOUBLE_EQ(delivered->size().width, 16.0);
}

TEST_F(NKTypedRequestOperationTest, WhileAnImageWaitsForItsShareItsCancelAndOtherLoadsGoOn) {
    // 2,048 x 2,048 pixels: 16 MB decoded, a share of the budget.
    server().setFault({.prefix = "/img/posts/", .picture = QSize(2048, 2048)});
    HeldBudget budget;
    auto large = std::make_shared<NKImageRequestOperation>(request("/img/posts/1.jpg"));
    const auto largeOutcome = Outcome::of(*large);
    std::atomic<int> largeReports{0};
    large->setDownloadProgressBlock([&](quint64, qint64, qint64) { ++largeReports; });
    large->start();
    // Its decode waits for its share, the reports of its bytes still on the main queue.
    ASSERT_TRUE(waitOffTheMainLoop([] { return pictures::DecodingBudget::waitingCount() == 1; }));

    // red.png is small enough to decode without a share, so it can finish while the large one
    // waits.
    auto small = std::make_shared<NKImageRequestOperation>(request("/img/test/red.png"));
    const auto smallOutcome = Outcome::of(*small);
    std::atomic<int> smallReports{0};
    small->setDownloadProgressBlock([&](quint64, qint64, qint64) { ++smallReports; });
    small->start();
    EXPECT_TRUE(runMainLoopUntil(
        [&] { return smallOutcome->calls() > 0 && smallReports > 0 && largeReports > 0; }));
    large->cancel();
    // ranOut() is true only if the budget came back through the watchdog's kHangWait, meaning
    // something held things up until then.
    EXPECT_FALSE(budget.ranOut()) << "the main thread waited for the decode";
    EXPECT_EQ(smallOutcome->successes, 1);
    EXPECT_EQ(largeOutcome->calls(), 0);

    // The cancel came after the load had finished: the load keeps its outcome.
    budget.giveBack();
    // The budget is given back only now, so the large decode finishes after the cancel; its
    // success shows the cancel did not drop it.
    ASSERT_TRUE(waitFor(largeOutcome));
    ASSERT_EQ(largeOutcome->successes, 1);
    const auto image = largeOutcome->responseObject.value<NKImageRequestOperation::Image>();
    ASSERT_TRUE(image);
    // 2,048 pixels at the default scale 2 give 1,024 points.
    EXPECT_DOUBLE_EQ(image->size().width, 1024.0);
}

TEST_F(NKTypedRequestOperationTest, AnImageIsDecodedOnceForEveryReaderAndRescaledWithoutDecoding) {
    server().setFault({.prefix = "/img/posts/", .picture = QSize(2048, 2048)});
    HeldBudget budget;
    auto operation = std::make_shared<CountingImageOperation>(request("/img/posts/1.jpg"));
    const auto outcome = Outcome::of(*operation);
    operation->start();
    // The completion's decode is waiting for its share before any reader starts, so every reader
    // comes during that wait.
    ASSERT_TRUE(waitOffTheMainLoop([] { return pictures::DecodingBudget::waitingCount() == 1; }));
    // Readers that come while the completion's decode waits for its share.
    constexpr int kReaders = 3;
    std::atomic<int> reading{0};
    std::vector<NKImageRequestOperation::Image> read(kReaders);
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) {
        // Each thread writes only its own slot, so the vector needs no lock; `i` is captured by
        // value.
        readers.emplace_back([&, i] {
            // Counted before the call, so `reading` reaching kReaders shows each thread has begun,
            // not that each has entered responseImage().
            ++reading;
            read[i] = operation->responseImage();
        });
    }
    ASSERT_TRUE(waitOffTheMainLoop([&] { return reading == kReaders; }));
    budget.giveBack();
    // Joined before the checks, so every slot of `read` is written.
    for (auto& reader : readers) reader.join();
    ASSERT_TRUE(waitFor(outcome));
    ASSERT_EQ(outcome->successes, 1);
    const auto image = outcome->responseObject.value<NKImageRequestOperation::Image>();
    ASSERT_TRUE(image);
    // Every reader got the same object as the completion, and the count below shows a single
    // decode served them all.
    for (const auto& each : read) EXPECT_EQ(each, image);
    EXPECT_EQ(operation->responseImage(), image);
    EXPECT_EQ(operation->decodes(), 1);

    // A new scale gives a new image, 2,048 points wide at scale 1, without a second decode.
    operation->setImageScale(1);
    const auto rescaled = operation->responseImage();
    ASSERT_TRUE(rescaled);
    EXPECT_NE(rescaled, image);
    EXPECT_DOUBLE_EQ(rescaled->size().width, 2048.0);
    EXPECT_EQ(operation->decodes(), 1);
}

// The name of the environment variable through which the parent passes the picture's URL to the
// child.
constexpr char kPictureURL[] = "HOUSING_TEST_PICTURE_URL";

// A picture whose decode waits for its share of the decoding budget as the process ends, and
// gets it only once the statics have gone (the operation's processing queue and the budget
// among them): the end gives up on it at its limit, the exit neither waits for it nor aborts,
// and the decode finishes after the statics, its outcome dropped without a call.
TEST_F(NKTypedRequestOperationTest, AnImageDecodeStillRunningAtExitEndsQuietlyAfterTheStatics) {
    server().setFault({.prefix = "/img/posts/", .picture = QSize(2048, 2048)});
    // The expected text is the child's end log: the picture decoded after the statics, then the
    // operation destroyed after them, with no line from either completion block and no line saying
    // the exit waited.
    EXPECT_EQ(endOfChildTest(sandboxPath(), "LeavesAnImageDecodeWaitingForItsShare",
                             {{kPictureURL, url("/img/posts/1.jpg").toString()}}),
              "a picture decoded after the statics went | statics went at 5 s | "
              "the operation went after the statics went");
}

// In a process without an application object (a tool, a benchmark) the end comes only at exit,
// among the statics: a decode that runs on past the end's limit holds that exit no longer than
// the end waits, although the processing queue it runs on was made after the end was watched for.
TEST_F(NKTypedRequestOperationTest, ADecodeAtAnExitWithoutAnApplicationObjectHoldsItNoLonger) {
    // Here the child logs only that its queued block ended after the statics, with no line saying
    // the exit waited for it.
    EXPECT_EQ(endOfChildTest(sandboxPath(), "LeavesADecodeRunningWithoutAnApplicationObject",
                             {{QString::fromLatin1(kWithoutApplicationObject), "1"}}),
              "statics went at 5 s | the decode ended after the statics went");
}

// An image operation that tells when its picture was decoded and when it went; the last of the
// work held past the statics.
class OperationOfTheEnd final : public NKImageRequestOperation {
public:
    using NKImageRequestOperation::NKImageRequestOperation;
    // Copying is deleted so that only one destructor call can write the final log line.
    OperationOfTheEnd(const OperationOfTheEnd&) = delete;
    OperationOfTheEnd& operator=(const OperationOfTheEnd&) = delete;
    // Logs when the operation is destroyed relative to the statics, then reports the held work as
    // done.
    ~OperationOfTheEnd() override {
        endLogLine("the operation went " + beforeOrAfterTheStatics());
        lateWorkDone();
    }

protected:
    // Logs whether a picture came out and whether the decode ran before or after the statics, then
    // hands the image on unchanged.
    [[nodiscard]] Image decodedImage(const QByteArray& data) const override {
        Image image = NKImageRequestOperation::decodedImage(data);
        endLogLine((image ? "a picture decoded " : "no picture decoded ") +
                   beforeOrAfterTheStatics());
        return image;
    }
};

TEST(ProcessEndChild, LeavesAnImageDecodeWaitingForItsShare) {
    // Skips unless run as the child started by the parent test above.
    if (!startProcessEndChild()) {
        GTEST_SKIP() << "runs as the child of NKTypedRequestOperationTest only";
    }
    ns::URLCache::setSharedURLCache(std::make_shared<ns::URLCache>());
    // The whole budget, given back once the statics have gone; or, when something of the exit
    // waits for the decode, once the wait for a hang runs out.
    holdWorkPastTheStatics();
    // The whole budget is moved into a detached thread, so it outlives this test body and is
    // released only once passOnceTheStaticsHaveGone() returns.
    std::thread([share =
                     pictures::DecodingBudget::take(pictures::DecodingBudget::kBytes)]() mutable {
        if (!passOnceTheStaticsHaveGone()) endLogLine("the exit waited for the decode");
        // Dropping the share here is what lets the waiting decode go on.
        share = {};
    }).detach();
    auto operation = std::make_shared<OperationOfTheEnd>(
        ns::URLRequest(QUrl(qEnvironmentVariable(kPictureURL))));
    operation->setCompletionBlockWithSuccess(
        [](const auto&, const QVariant&) { endLogLine("the success block ran"); },
        [](const auto&, const ns::Error&) { endLogLine("the failure block ran"); });
    operation->start();
    // Waits until the decode is waiting for its share, so the process ends while it still waits.
    ASSERT_TRUE(waitOffTheMainLoop([] { return pictures::DecodingBudget::waitingCount() == 1; }));
    // A function-local static constructed only now, after the statics made before this point;
    // statics are destroyed in reverse order of construction, so it goes before those.
    static StaticsSentinel sentinel;
    endTheWaitAtItsLimit();
}

// The image operations' processing queue, on which their pictures are decoded.
class ImageProcessing final : public NKImageRequestOperation {
public:
    using NKImageRequestOperation::processingQueue;
};

// Needs no picture: a block queued on the image processing queue takes the place of a running
// decode.
TEST(ProcessEndChild, LeavesADecodeRunningWithoutAnApplicationObject) {
    if (!startProcessEndChild()) {
        GTEST_SKIP() << "runs as the child of NKTypedRequestOperationTest only";
    }
    // Made before the processing queue and the end's watch: goes after them at exit.
    static StaticsSentinel sentinel;
    holdWorkPastTheStatics();
    // Static so the queued block can reach it without a capture and it outlives this test body.
    static Gate started;
    // Stands for a decode that runs until the statics have gone; or, when something of the exit
    // waits for it, until the wait for a hang runs out.
    ImageProcessing::processingQueue()->async([] {
        // Opened first, so the test knows the block is running before the process begins to end.
        started.open();
        if (!passOnceTheStaticsHaveGone()) endLogLine("the exit waited for the decode");
        endLogLine("the decode ended " + beforeOrAfterTheStatics());
        lateWorkDone();
    });
    // Blocks until the queued block has started.
    ASSERT_TRUE(started.pass());
    endTheWaitAtItsLimit();
}

// A read of the body before the reply has come finds none and keeps nothing: a read once it
// has come decodes the body, for JSON as for a picture.
TEST_F(NKTypedRequestOperationTest, ABodyReadBeforeTheReplyCameIsReadWholeOnceItHas) {
    // The server holds the echo reply until releaseHeld(), so the reads below come before any body
    // exists.
    server().setFault({.prefix = standin::paths::kEcho, .hold = true});
    auto json = std::make_shared<NKJSONRequestOperation>(request("/echo/early"));
    const auto jsonOutcome = Outcome::of(*json);
    json->start();
    ASSERT_TRUE(waitForRequests(standin::paths::kEcho, 1));
    // A read with no body gives an invalid value; the later read shows that nothing of this empty
    // read was kept.
    EXPECT_FALSE(json->responseJSON().isValid()) << "no body yet";
    server().releaseHeld();
    ASSERT_TRUE(waitFor(jsonOutcome));
    EXPECT_EQ(jsonOutcome->successes, 1);
    EXPECT_EQ(json->responseJSON().toMap().value("path").toString(), "/echo/early");

    server().setFault({.prefix = "/img/test/", .hold = true});
    auto image = std::make_shared<NKImageRequestOperation>(request("/img/test/red.png"));
    const auto imageOutcome = Outcome::of(*image);
    image->start();
    ASSERT_TRUE(waitForRequests("/img/test/", 1));
    // Likewise for an image: null before the body, decoded once it has come.
    EXPECT_FALSE(image->responseImage()) << "no body yet";
    server().releaseHeld();
    ASSERT_TRUE(waitFor(imageOutcome));
    EXPECT_EQ(imageOutcome->successes, 1);
    const auto red = image->responseImage();
    ASSERT_TRUE(red);
    EXPECT_DOUBLE_EQ(red->size().width, 4.0) << "8 pixels at scale 2";
}

TEST(NKTypedRequestOperationClasses, CanProcessByExtensionOrAcceptHeader) {
    // An image is recognized by its .png extension; the uppercase .PNG case below is not.
    ns::URLRequest png(QUrl("http://h/a/picture.png"));
    EXPECT_TRUE(NKImageRequestOperation::canProcessRequest(png));
    EXPECT_FALSE(
        NKImageRequestOperation::canProcessRequest(ns::URLRequest(QUrl("http://h/a.PNG"))));

    ns::URLRequest api(QUrl("http://h/api"));
    EXPECT_FALSE(NKJSONRequestOperation::canProcessRequest(api));
    // The JSON type is found among several Accept values despite the spaces and the q parameter,
    // while XML finds none of its types.
    api.setValue("text/html, application/json ; q=0.9", "Accept");
    EXPECT_TRUE(NKJSONRequestOperation::canProcessRequest(api));
    EXPECT_FALSE(NKXMLRequestOperation::canProcessRequest(api));
    EXPECT_TRUE(NKJSONRequestOperation::canProcessRequest(ns::URLRequest(QUrl("http://h/x.json"))));
    EXPECT_TRUE(NKPropertyListRequestOperation::canProcessRequest(
        ns::URLRequest(QUrl("http://h/x.plist"))));
}

TEST_F(NKTypedRequestOperationTest, PropertyListsAndXMLDecode) {
    // An XML property list whose string is non-ASCII text, which must survive decoding as UTF-8.
    server().setFault({.prefix = standin::paths::kEcho,
                       .body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">"
                               "<dict><key>city</key><string>北京</string></dict></plist>",
                       .contentType = "application/x-plist"});
    QVariant list;
    auto plist = NKPropertyListRequestOperation::propertyListRequestOperationWithRequest(
        request("/echo/plist"),
        [&](const ns::URLRequest&, const auto&, const QVariant& value) { list = value; }, nullptr);
    plist->start();
    ASSERT_TRUE(runMainLoopUntil([&] { return list.isValid(); }));
    EXPECT_EQ(list.toMap().value("city").toString(), QString::fromUtf8("北京"));
    // The format is reported as XML, matching the body served.
    EXPECT_EQ(plist->propertyListFormat(), ns::PropertyList::Format::Xml);

    server().setFault({.prefix = standin::paths::kEcho,
                       .body = "<houses><house id=\"7\">two rooms</house></houses>",
                       .contentType = "text/xml"});
    NKXMLRequestOperation::Parser parser;
    // The XML operation delivers a parser that has not yet run; the test sets a delegate and
    // parses afterwards.
    auto xml = NKXMLRequestOperation::XMLParserRequestOperationWithRequest(
        request("/echo/xml"),
        [&](const ns::URLRequest&, const auto&, const NKXMLRequestOperation::Parser& p) {
            parser = p;
        },
        nullptr);
    xml->start();
    ASSERT_TRUE(runMainLoopUntil([&] { return parser != nullptr; }));

    struct Collector : ns::XMLParserDelegate {
        void didStartElement(ns::XMLParser&, const QString& name, const QString&, const QString&,
                             const QMap<QString, QString>& attributes) override {
            // Joins the element name with its id attribute: "houses" has none, giving "houses",
            // and `house id="7"` gives "house7".
            names << name + attributes.value("id");
        }
        void foundCharacters(ns::XMLParser&, const QString& text) override { characters += text; }
        QStringList names;
        QString characters;
    };
    auto collector = std::make_shared<Collector>();
    parser->setDelegate(collector);
    EXPECT_TRUE(parser->parse());
    EXPECT_EQ(collector->names, (QStringList{"houses", "house7"}));
    EXPECT_EQ(collector->characters, "two rooms");
}

class NKNetworkActivityIndicatorTest : public TransportFixture {
protected:
    // Resets the application after the fixture's setup, so each test starts with the indicator
    // off.
    void SetUp() override {
        TransportFixture::SetUp();
        ui::Application::reset();
    }
    static bool indicatorShown() {
        return ui::Application::sharedApplication().isNetworkActivityIndicatorVisible();
    }
};

TEST_F(NKNetworkActivityIndicatorTest, FollowsRunningOperationsAndGoesOffAfterADelay) {
    NKNetworkActivityIndicatorManager manager;
    // Enabled here; the test after this one leaves the manager disabled.
    manager.setEnabled(true);
    // The held reply keeps the operation running, so the indicator can be seen while it is active.
    server().setFault({.prefix = standin::paths::kEcho, .hold = true});
    auto operation = std::make_shared<NKHTTPRequestOperation>(request("/echo/busy"));
    auto outcome = Outcome::of(*operation);
    operation->start();

    ASSERT_TRUE(runMainLoopUntil([&] { return indicatorShown(); }));
    EXPECT_EQ(manager.activityCount(), 1);
    // Releasing the held reply lets the operation finish, bringing the count back to 0.
    server().clearFaultsAndReleaseHeld();
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_EQ(manager.activityCount(), 0);
    EXPECT_TRUE(indicatorShown());  // not yet: it waits 0.17 s on the clock
    // The indicator goes off only after 170 ms on the fixture's clock plus a main-loop drain, not
    // when the count reaches 0.
    clock().advance(170ms);
    drainMainLoop();
    EXPECT_FALSE(indicatorShown());

    // Two decrements at a count of 0 leave it at 0.
    manager.decrementActivityCount();
    manager.decrementActivityCount();
    EXPECT_EQ(manager.activityCount(), 0);  // never below 0
}

TEST_F(NKNetworkActivityIndicatorTest, CountsButLeavesTheIndicatorAloneWhileDisabled) {
    NKNetworkActivityIndicatorManager manager;
    // Not enabled: the count still rises to 2 and the manager reports itself visible.
    manager.incrementActivityCount();
    manager.incrementActivityCount();
    // Drained so that any main-queue update to the application's indicator would have happened
    // before the check.
    drainMainLoop();
    EXPECT_EQ(manager.activityCount(), 2);
    EXPECT_TRUE(manager.isNetworkActivityIndicatorVisible());
    EXPECT_FALSE(indicatorShown());
}

}  // namespace
