/*
 * Tests IKImageDownloader against ImageRoadFixture's image host and against loopback servers set
 * up by some tests. Each caller hands a completion from downloadedInto, which adds an Answer
 * carrying the caller's tag. waitForAnswers runs the main loop until enough answers have come.
 * setSuspended(true) holds back network work, so that several requests can queue, join or be
 * cancelled before any of them starts. Server request logs show how many downloads really went out
 * and in which order.
 */
#include "AllocationLimit.h"
#include "Gate.h"
#include "ImageRoadFixture.h"
#include "ImageSamples.h"
#include "LoopbackServer.h"
#include "TestCertificate.h"

#include "platform/foundation/notification_center.h"
#include "standin/SamplePictures.h"

#include <QFile>

#include <atomic>
#include <cerrno>

namespace {

// Adds a helper for tests that need exactly one answer from the image host.
class IKImageDownloaderTest : public ImageRoadFixture {
protected:
    // The one answer to a download of `path` of the image host.
    Answer downloadOnce(const QString& path) {
        Answers answers;
        downloader->downloadImageWithURL(imageURL(path), 0, {}, downloadedInto(answers));
        EXPECT_TRUE(waitForAnswers(answers, 1));
        // An empty Answer stands for no reply, so the caller's expectations fail instead of
        // indexing past the end.
        return answers.count() ? answers.all()[0] : Answer{};
    }
};

TEST_F(IKImageDownloaderTest, TwoRequestsForOneURLMakeOneConnectionAndBothCallersAreCalledInOrder) {
    Answers answers;
    // While suspended, the first download can't finish before the second caller joins it.
    downloader->setSuspended(true);
    auto first = downloader->downloadImageWithURL(imageURL("test/red.png"), 0, {},
                                                  downloadedInto(answers, 1));
    auto second = downloader->downloadImageWithURL(imageURL("test/red.png"), 0, {},
                                                   downloadedInto(answers, 2));
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);  // a joining caller can cancel its own part too
    // Two callers share one download of the URL: the count is 1 while callerCountForURL is 2.
    EXPECT_EQ(downloader->currentDownloadCount(), 1u);
    EXPECT_EQ(downloader->callerCountForURL(imageURL("test/red.png")), 2u);
    downloader->setSuspended(false);
    ASSERT_TRUE(waitForAnswers(answers, 2));
    const auto all = answers.all();
    // Callers are answered in the order they joined.
    EXPECT_EQ(all[0].caller, 1);
    EXPECT_EQ(all[1].caller, 2);
    for (const auto& answer : all) {
        ASSERT_TRUE(answer.image);
        EXPECT_EQ(answer.image->size(), (ui::Size{8, 8}));
        EXPECT_TRUE(answer.finished);
        EXPECT_FALSE(answer.error);
    }
    // The server saw a single request, and the URL's caller list is empty once both have been
    // answered.
    EXPECT_EQ(requestsFor("test/red.png"), 1u);
    EXPECT_EQ(downloader->callerCountForURL(imageURL("test/red.png")), 0u);
}

TEST_F(IKImageDownloaderTest, ARequestAfterTheEndStartsANewDownloadEvenFromInsideTheAnswer) {
    Answers answers;
    // The first answer asks again at once: the new caller must be answered by a download
    // of its own, not joined to the list that is being answered.
    downloader->downloadImageWithURL(
        imageURL("test/red.png"), 0, {},
        [&](const std::shared_ptr<ui::Image>& image, const QByteArray&,
            const std::optional<ns::Error>& error, bool finished) {
            // Asking again from inside the answer must start a second download rather than join
            // the list being answered. The two server requests confirm it.
            answers.add({image, error, IKImageCacheType::None, finished, 1});
            downloader->downloadImageWithURL(imageURL("test/red.png"), 0, {},
                                             downloadedInto(answers, 2));
        });
    ASSERT_TRUE(waitForAnswers(answers, 2));
    EXPECT_TRUE(answers.all()[1].image);
    EXPECT_EQ(requestsFor("test/red.png"), 2u);
}

TEST_F(IKImageDownloaderTest, CancellingOneCallerLeavesTheOthersAndTheLastOneStopsTheDownload) {
    Answers answers;
    downloader->setSuspended(true);
    auto first = downloader->downloadImageWithURL(imageURL("test/red.png"), 0, {},
                                                  downloadedInto(answers, 1));
    downloader->downloadImageWithURL(imageURL("test/red.png"), 0, {}, downloadedInto(answers, 2));
    // Cancelling the first caller leaves the second one answered. A second cancel has no further
    // effect.
    first->cancel();
    first->cancel();  // twice changes nothing
    downloader->setSuspended(false);
    ASSERT_TRUE(waitForAnswers(answers, 1));
    EXPECT_EQ(answers.all()[0].caller, 2);
    EXPECT_TRUE(answers.all()[0].image);

    Answers dropped;
    downloader->setSuspended(true);
    auto only =
        downloader->downloadImageWithURL(imageURL("test/blue.jpg"), 0, {}, downloadedInto(dropped));
    // Cancelling the only caller while suspended removes the URL's callers, so no request reaches
    // the server and no answer comes.
    only->cancel();
    EXPECT_EQ(downloader->callerCountForURL(imageURL("test/blue.jpg")), 0u);
    downloader->setSuspended(false);
    // Waiting until the download count is zero makes sure the dropped download has been dealt with
    // before checking that nothing arrived.
    ASSERT_TRUE(runMainLoopUntil([&] { return downloader->currentDownloadCount() == 0; }));
    drainMainLoop();
    EXPECT_EQ(dropped.count(), 0u);
    EXPECT_EQ(requestsFor("test/blue.jpg"), 0u);
}

TEST_F(IKImageDownloaderTest, ErrorStatusesFailWithTheStatusAsCode) {
    // Each status fails in the URL error domain, with the status itself as the code, and the
    // answer is marked finished.
    for (int status : {400, 404, 500, 503}) {
        server().setFault({.prefix = "/img/test/red.png", .status = status});
        const Answer answer = downloadOnce("test/red.png");
        EXPECT_FALSE(answer.image);
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(answer.error->domain(), ns::Error::kURLErrorDomain);
        EXPECT_EQ(answer.error->code(), status);
        EXPECT_TRUE(answer.finished);
    }
}

TEST_F(IKImageDownloaderTest, BodiesThatAreNoPictureHaveZeroPixels) {
    // An empty body, an HTML page and garbage bytes all decode to no picture. Each gives code 0 in
    // IKImageErrorDomain with the zero-pixel message.
    const std::vector<standin::FaultRule> faults = {
        {.prefix = "/img/test/red.png", .body = QByteArray()},
        {.prefix = "/img/test/red.png", .body = "<html>oops</html>", .contentType = "text/html"},
        {.prefix = "/img/test/red.png", .garbage = true},
    };
    for (const auto& fault : faults) {
        server().setFault(fault);
        const Answer answer = downloadOnce("test/red.png");
        EXPECT_FALSE(answer.image);
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(answer.error->domain(), "IKImageErrorDomain");
        EXPECT_EQ(answer.error->code(), 0);
        EXPECT_EQ(answer.error->localizedDescription(), "Downloaded image has 0 pixels");
    }
}

TEST_F(IKImageDownloaderTest, ATruncatedReplyFailsAndAnInvalidURLAnswersAtOnce) {
    // A reply cut short yields an error and no image.
    server().setFault({.prefix = "/img/test/blue.jpg", .truncate = true});
    const Answer truncated = downloadOnce("test/blue.jpg");
    EXPECT_FALSE(truncated.image);
    EXPECT_TRUE(truncated.error);

    Answers none;
    // An invalid URL returns no token and answers before the call returns: one answer, not
    // finished and without an error.
    EXPECT_EQ(downloader->downloadImageWithURL(QUrl(), 0, {}, downloadedInto(none)), nullptr);
    ASSERT_EQ(none.count(), 1u);
    EXPECT_FALSE(none.all()[0].finished);
    EXPECT_FALSE(none.all()[0].error);
}

TEST_F(IKImageDownloaderTest, APictureThereIsNoMemoryForFailsItsOwnDownload) {
    if (!AllocationLimit::available()) GTEST_SKIP() << "the allocator is the sanitizer's";
    server().setFault({.prefix = "/img/test/blue.jpg", .endless = true});
    {
        // The endless body meets a 2 MiB limit that ends with the block. The answer is finished
        // with ENOMEM, and a later download works again.
        const AllocationLimit limit(2 * 1024 * 1024);
        const Answer starved = downloadOnce("test/blue.jpg");
        EXPECT_FALSE(starved.image);
        ASSERT_TRUE(starved.error);
        EXPECT_EQ(starved.error->code(), ENOMEM);
        EXPECT_TRUE(starved.finished);
    }
    EXPECT_TRUE(downloadOnce("test/red.png").image);
}

TEST_F(IKImageDownloaderTest, RequestsAskForImagesAndHeadersCanBeRemoved) {
    // Every request sends this Accept value by default.
    EXPECT_EQ(downloader->valueForHTTPHeaderField("Accept"), "image/webp,image/*;q=0.8");
    downloader->setValue("yes", "X-Probe");
    Answers answers;
    downloader->downloadImageWithURL(imageURL("test/red.png"), 0, {}, downloadedInto(answers));
    ASSERT_TRUE(waitForAnswers(answers, 1));
    // Setting a null value removes the header from requests made after it, while the earlier
    // request still carried it.
    downloader->setValue(QString(), "X-Probe");
    downloader->downloadImageWithURL(imageURL("test/blue.jpg"), 0, {}, downloadedInto(answers));
    ASSERT_TRUE(waitForAnswers(answers, 2));
    const auto first = server().requests("/img/test/red.png").at(0);
    EXPECT_EQ(first.header("Accept"), "image/webp,image/*;q=0.8");
    EXPECT_EQ(first.header("X-Probe"), "yes");
    EXPECT_FALSE(server().requests("/img/test/blue.jpg").at(0).hasHeader("X-Probe"));
}

TEST_F(IKImageDownloaderTest, LastInFirstOutStartsTheNewestWaitingDownloadFirst) {
    downloader->setExecutionOrder(IKImageDownloader::ExecutionOrder::LIFO);
    // With one download at a time, the order the server sees is the order in which they were
    // started.
    downloader->setMaxConcurrentDownloads(1);  // one at a time, so the order is the server's
    downloader->setSuspended(true);
    Answers answers;
    for (const char* path : {"test/red.png", "test/blue.jpg", "test/pixel.png"}) {
        downloader->downloadImageWithURL(imageURL(path), 0, {}, downloadedInto(answers));
    }
    downloader->setSuspended(false);
    ASSERT_TRUE(waitForAnswers(answers, 3));
    const auto requests = server().requests("/img/");
    ASSERT_EQ(requests.size(), 3u);
    // LIFO starts the last-queued path first: pixel, then blue, then red, the reverse of the
    // queueing order.
    EXPECT_EQ(requests[0].path, "/img/test/pixel.png");
    EXPECT_EQ(requests[1].path, "/img/test/blue.jpg");
    EXPECT_EQ(requests[2].path, "/img/test/red.png");
}

TEST_F(IKImageDownloaderTest, ProgressCountsTheBytesAndTheNotificationsFrameTheDownload) {
    // The progress callback and the observers may be called off the test thread, so every write
    // and the final reads go through this mutex.
    std::mutex mutex;
    std::vector<std::pair<std::int32_t, std::int32_t>> progress;
    int starts = 0;
    int stops = 0;
    auto startObservation = ns::NotificationCenter::defaultCenter().addObserver(
        IKImageDownloaderOperation::kStartNotification, [&](const ns::Notification&) {
            std::lock_guard lock(mutex);
            ++starts;
        });
    auto stopObservation = ns::NotificationCenter::defaultCenter().addObserver(
        IKImageDownloaderOperation::kStopNotification, [&](const ns::Notification&) {
            std::lock_guard lock(mutex);
            ++stops;
        });
    Answers answers;
    downloader->downloadImageWithURL(
        imageURL("test/blue.jpg"), 0,
        [&](std::int32_t received, std::int32_t expected) {
            std::lock_guard lock(mutex);
            progress.emplace_back(received, expected);
        },
        downloadedInto(answers));
    ASSERT_TRUE(waitForAnswers(answers, 1));
    std::lock_guard lock(mutex);
    ASSERT_GE(progress.size(), 3u);
    // The first report is zero bytes of an unknown length (-1). The last has received equal to a
    // positive expected length, and one start and one stop notification frame the download.
    EXPECT_EQ(progress.front(), (std::pair<std::int32_t, std::int32_t>{0, -1}));
    const std::int32_t length = progress.back().second;
    EXPECT_GT(length, 0);
    EXPECT_EQ(progress.back().first, length);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 1);
}

TEST_F(IKImageDownloaderTest, ProgressiveLoadingShowsThePartThatHasCome) {
    // A photograph whose second half waits until the test has seen the first.
    const QByteArray photo = *standin::SamplePictures::render("posts/9.jpg");
    Gate secondHalf;
    LoopbackServer slow;
    // The reply's full length is declared up front, but only the first half is written until the
    // gate opens.
    slow.server().Get("/photo.jpg", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(
            std::size_t(photo.size()), "image/jpeg",
            [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // For a 10001-byte photo, half is 5000, so the second write sends the remaining
                // 5001 bytes.
                const qsizetype half = photo.size() / 2;
                if (offset == 0) return sink.write(photo.constData(), std::size_t(half));
                if (!secondHalf.pass()) return false;
                return sink.write(photo.constData() + half, std::size_t(photo.size() - half));
            });
    });
    slow.start();
    Answers answers;
    // The progressive flag makes the downloader answer with a partial image while bytes are still
    // coming.
    downloader->downloadImageWithURL(slow.url("/photo.jpg"), IKImageDownloaderProgressiveDownload,
                                     {}, downloadedInto(answers));
    ASSERT_TRUE(waitForAnswers(answers, 1));
    const Answer partial = answers.all()[0];
    // That first answer is unfinished but already has the photo's full 640 by 480 size. Opening
    // the gate lets the final, error-free answer arrive.
    EXPECT_FALSE(partial.finished);
    ASSERT_TRUE(partial.image);
    EXPECT_EQ(partial.image->size(), (ui::Size{640, 480}));
    secondHalf.openForGood();
    ASSERT_TRUE(runMainLoopUntil([&] { return answers.all().back().finished; }));
    EXPECT_TRUE(answers.all().back().image);
    EXPECT_FALSE(answers.all().back().error);
}

TEST_F(IKImageDownloaderTest, AServerWithACertificateNobodyVouchesForGetsNoRequest) {
    for (const auto& [name, text] :
         {std::pair{"/cert.pem", kTestCertificate}, std::pair{"/key.pem", kTestKey}}) {
        // The certificate and key are written to the sandbox, because the HTTPS server is given
        // file paths.
        QFile file(sandboxPath() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Atomic because httplib runs the handler on a server thread.
    std::atomic<int> seen{0};
    const QByteArray png = samples::encoded(samples::solid(4, 4, Qt::red), "png");
    LoopbackServer https((sandboxPath() + "/cert.pem").toStdString(),
                         (sandboxPath() + "/key.pem").toStdString());
    https.server().Get("/img/a.png", [&](const httplib::Request&, httplib::Response& response) {
        ++seen;
        response.set_content(png.toStdString(), "image/png");
    });
    https.start();
    Answers answers;
    downloader->downloadImageWithURL(https.url("/img/a.png"), 0, {}, downloadedInto(answers));
    ASSERT_TRUE(waitForAnswers(answers, 1));
    const Answer answer = answers.all()[0];
    EXPECT_FALSE(answer.image);
    ASSERT_TRUE(answer.error);
    // The downloader refuses the unvouched certificate, so it answers with the
    // untrusted-certificate code and the handler never runs.
    EXPECT_EQ(answer.error->code(), ns::Error::kURLErrorServerCertificateUntrusted);
    EXPECT_EQ(seen.load(), 0);
}

}  // namespace
