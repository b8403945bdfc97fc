/*
 * Runs one picture download as a concurrent queue operation that serves as its own URL connection
 * delegate. start() makes and starts the connection. The delegate calls on the network thread
 * collect the body, report progress and, for progressive downloads, partial pictures. At the end
 * they hand the bytes to a global queue for decoding while done() marks the operation finished.
 * The blocks, credential, connection, byte buffer and ended_ flag are shared between threads under
 * mutex_. Each block is copied out under the lock and called after the lock is released, and the
 * final completion takes its block out.
 */
#include "ui/image/IKImageDownloaderOperation.h"

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/url_cache.h"
#include "platform/foundation/url_response.h"
#include "ui/image/IKImageCache.h"
#include "ui/image/UIImage+MultiFormat.h"

#include <algorithm>

IKImageDownloaderOperation::IKImageDownloaderOperation(ns::URLRequest request,
                                                       std::uint32_t options,
                                                       ProgressBlock progress,
                                                       CompletedBlock completed,
                                                       CancelBlock cancelled)
    : request_(std::move(request)),
      options_(options),
      progressBlock_(std::move(progress)),
      completedBlock_(std::move(completed)),
      cancelBlock_(std::move(cancelled)) {}

IKImageDownloaderOperation::~IKImageDownloaderOperation() = default;

void IKImageDownloaderOperation::setCredential(std::optional<ns::URLCredential> credential) {
    std::lock_guard lock(mutex_);
    credential_ = std::move(credential);
}

std::int32_t IKImageDownloaderOperation::expectedSize() const {
    std::lock_guard lock(mutex_);
    return expectedSize_;
}

void IKImageDownloaderOperation::start() {
    // Cancelled before the queue started it: the operation ends at once, with no connection and no
    // completion call.
    if (isCancelled()) {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        setFinished(true);
        reset();
        return;
    }
    setExecuting(true);
    auto self = std::static_pointer_cast<IKImageDownloaderOperation>(shared_from_this());
    // The connection is started only at the end, after it is stored under the lock and the first
    // progress and the start notification have gone out.
    auto connection = ns::URLConnection::create(request_, self, false);
    ProgressBlock progress;
    {
        std::lock_guard lock(mutex_);
        if (ended_) return;  // cancelled meanwhile
        connection_ = connection;
        progress = progressBlock_;
    }
    if (!connection) {
        // A connection that cannot be made fails the download with a URL-domain error of code 0.
        complete(nullptr, {},
                 ns::Error::withDescription(ns::Error::kURLErrorDomain, 0,
                                            QStringLiteral("Connection can't be initialized")));
        done();
        return;
    }
    // An expected size of -1 tells the progress block that no response has come yet.
    if (progress) progress(0, -1);
    postNotification(kStartNotification, true);
    connection->start();
}

void IKImageDownloaderOperation::cancel() {
    ns::Operation::cancel();
    std::shared_ptr<ns::URLConnection> connection;
    CancelBlock cancelled;
    {
        std::lock_guard lock(mutex_);
        // An operation that already ended, by finishing, failing or an earlier cancel of its
        // connection, is not cancelled again and calls no cancel block.
        if (ended_) return;
        cancelled = cancelBlock_;
        connection = connection_;
        // ended_ is set only when there is a connection to stop; without one, the queue's start()
        // must still run and end the operation.
        if (connection) ended_ = true;
    }
    if (cancelled) cancelled();
    if (!connection) {
        // Not started: the queue starts it, and it ends at once as cancelled.
        std::lock_guard lock(mutex_);
        cancelBlock_ = nullptr;
        completedBlock_ = nullptr;
        progressBlock_ = nullptr;
        return;
    }
    // Waits for a delegate call in progress; none follows.
    connection->cancel();
    postNotification(kStopNotification, true);
    if (isExecuting()) setExecuting(false);
    if (!isFinished()) setFinished(true);
    reset();
}

void IKImageDownloaderOperation::done() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    if (isExecuting()) setExecuting(false);
    setFinished(true);
    reset();
}

void IKImageDownloaderOperation::reset() {
    std::lock_guard lock(mutex_);
    // After this, no block of the operation is called again, except by a decoding already on the
    // global queue, which holds its own copy of the completion block.
    progressBlock_ = nullptr;
    completedBlock_ = nullptr;
    cancelBlock_ = nullptr;
    connection_.reset();
    imageData_ = ns::ReceivedBody();
}

void IKImageDownloaderOperation::postNotification(const QString& name, bool withOperation) {
    ns::Notification notification{name, this, {}, {}};
    // withOperation replaces the bare address with a shared pointer to the operation as the
    // notification object.
    if (withOperation) {
        notification.object =
            std::static_pointer_cast<IKImageDownloaderOperation>(shared_from_this());
    }
    ns::NotificationCenter::defaultCenter().post(notification);
}

void IKImageDownloaderOperation::complete(const Image& image, const QByteArray& data,
                                          const std::optional<ns::Error>& error) {
    CompletedBlock completed;
    {
        std::lock_guard lock(mutex_);
        // The block is taken out under the lock, so a second call finds nothing. It is called
        // after the lock is released, because mutex_ is not recursive and a block calling back
        // into the operation would otherwise deadlock.
        completed = std::move(completedBlock_);
        completedBlock_ = nullptr;
    }
    if (completed) completed(image, data, error, true);
}

void IKImageDownloaderOperation::didReceiveResponse(
    ns::URLConnection& connection, const std::shared_ptr<const ns::URLResponse>& response) {
    const auto http = std::dynamic_pointer_cast<const ns::HTTPURLResponse>(response);
    // An error status ends the download without its body. The status becomes the error code, so a
    // 404 gives a URL-domain error 404, and no picture is decoded.
    if (http && http->statusCode() >= 400) {
        connection.cancel();
        postNotification(kStopNotification, false);
        complete(nullptr, {}, ns::Error(ns::Error::kURLErrorDomain, http->statusCode()));
        done();
        return;
    }
    const qint64 length = response ? response->expectedContentLength() : 0;
    // An unknown length of -1 is reported as 0, and a length above 2147483647 is capped there.
    const auto expected = static_cast<std::int32_t>(std::clamp<qint64>(length, 0, INT32_MAX));
    ProgressBlock progress;
    {
        std::lock_guard lock(mutex_);
        expectedSize_ = expected;
        // Each response starts a fresh buffer, so bytes of an earlier response are not mixed in.
        imageData_ = ns::ReceivedBody();
        imageData_.expect(length);
        progress = progressBlock_;
    }
    if (progress) progress(0, expected);
}

void IKImageDownloaderOperation::didReceiveData(ns::URLConnection& connection,
                                                const QByteArray& data) {
    ProgressBlock progress;
    CompletedBlock completed;
    QByteArray soFar;
    std::int32_t received = 0;
    std::int32_t expected = 0;
    bool kept = false;
    {
        std::lock_guard lock(mutex_);
        kept = imageData_.append(data);
        const QByteArray& held = imageData_.bytes();
        received = static_cast<std::int32_t>(std::min<qsizetype>(held.size(), INT32_MAX));
        expected = expectedSize_;
        progress = progressBlock_;
        // Partial pictures come only with a known length and while bytes are still missing. With
        // 10000 expected, 4000 received gives one, but the chunk reaching 10000 gives none; the
        // finished picture comes from didFinishLoading().
        if ((options_ & IKImageDownloaderProgressiveDownload) && expected > 0 &&
            received < expected) {
            completed = completedBlock_;
            // held refers into the buffer, which may grow once the lock is released; the copy
            // gives the decoder a fixed snapshot.
            soFar = held;
        }
    }
    // A picture there is no memory for fails as its download, the others go on.
    if (!kept) {
        // The connection is stopped first so no more data arrives, then the download fails as
        // through the connection's own failure.
        connection.cancel();
        didFailWithError(connection, ns::ReceivedBody::noMemoryError());
        return;
    }
    if (completed) deliverPartialImage(soFar, completed);
    if (progress) progress(received, expected);
}

void IKImageDownloaderOperation::deliverPartialImage(const QByteArray& soFar,
                                                     const CompletedBlock& completed) {
    // The decoder draws what the bytes so far hold; the rows still missing stay blank.
    auto partial = ui::Image::imageWithData(soFar);
    // Too few bytes to decode anything yet give no partial picture.
    if (!partial) return;
    partial = IKImageCache::scaledImageForKey(request_.url().toString(QUrl::FullyEncoded), partial);
    completed(partial, {}, std::nullopt, false);
}

std::optional<ns::CachedURLResponse> IKImageDownloaderOperation::willCacheResponse(
    ns::URLConnection&, const ns::CachedURLResponse& proposed) {
    {
        std::lock_guard lock(mutex_);
        // responseFromCached_ starts true; being asked to cache a response counts as the response
        // having come from the network.
        responseFromCached_ = false;
    }
    // A request that ignores local cache data keeps its response out of the URL cache.
    if (request_.cachePolicy() == ns::URLRequest::CachePolicy::ReloadIgnoringLocalCacheData) {
        return std::nullopt;
    }
    return proposed;
}

void IKImageDownloaderOperation::didFinishLoading(ns::URLConnection&) {
    postNotification(kStopNotification, false);
    const bool inURLCache =
        ns::URLCache::sharedURLCache()->cachedResponseForRequest(request_).has_value();
    CompletedBlock completed;
    QByteArray data;
    bool fromCache = false;
    {
        std::lock_guard lock(mutex_);
        // A response the URL cache does not hold cannot have come from it.
        if (!inURLCache) responseFromCached_ = false;
        fromCache = responseFromCached_;
        completed = std::move(completedBlock_);
        completedBlock_ = nullptr;
        data = imageData_.bytes();
        imageData_ = ns::ReceivedBody();
    }
    if (completed) {
        // With IgnoreCachedResponse, a picture served from the cache is answered with no image and
        // no error, as finished.
        if ((options_ & IKImageDownloaderIgnoreCachedResponse) && fromCache) {
            completed(nullptr, {}, std::nullopt, true);
        } else {
            // Decoding runs off the network thread, so that other downloads keep flowing;
            // the download's place in the queue is free as soon as its bytes are in.
            const QString key = request_.url().toString(QUrl::FullyEncoded);
            auto self = std::static_pointer_cast<IKImageDownloaderOperation>(shared_from_this());
            ns::DispatchQueue::global()->async([self, key, data, completed] {
                // A cancel during decoding drops the result, and the completion block is not
                // called at all.
                if (self->isCancelled()) return;
                const auto image =
                    IKImageCache::scaledImageForKey(key, ImageMultiFormat::ik_imageWithData(data));
                // A picture that did not decode, or one of 0 by 0 points, fails in the IKImage
                // error domain.
                if (!image || (image->size().width == 0 && image->size().height == 0)) {
                    completed(nullptr, {},
                              ns::Error::withDescription(
                                  kErrorDomain, 0, QStringLiteral("Downloaded image has 0 pixels")),
                              true);
                    return;
                }
                completed(image, data, std::nullopt, true);
            });
        }
    }
    done();
}

void IKImageDownloaderOperation::didFailWithError(ns::URLConnection&, const ns::Error& error) {
    postNotification(kStopNotification, false);
    complete(nullptr, {}, error);
    done();
}

void IKImageDownloaderOperation::didReceiveAuthenticationChallenge(
    ns::URLConnection&, const ns::URLAuthenticationChallenge& challenge) {
    // Server trust never comes here: the platform evaluates it the default way, so a
    // picture from a server with a bad certificate fails like any other request.
    std::optional<ns::URLCredential> credential;
    {
        std::lock_guard lock(mutex_);
        credential = credential_;
    }
    // The credential is offered only on the first challenge. After a failure, or with no
    // credential set, the challenge goes on without one.
    if (challenge.previousFailureCount() == 0 && credential) {
        challenge.sender()->useCredential(*credential, challenge);
    } else {
        challenge.sender()->continueWithoutCredentialForAuthenticationChallenge(challenge);
    }
}

bool IKImageDownloaderOperation::connectionShouldUseCredentialStorage(ns::URLConnection&) {
    return shouldUseCredentialStorage_;
}
