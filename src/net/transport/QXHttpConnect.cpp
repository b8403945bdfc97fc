/*
 * Runs one HTTP load at a time on top of the platform URL connection and reports its outcome to a
 * weakly held target through success, failure and timeout actions. A load is set up by
 * preCreateConnectRequestWithURL, shaped by the setters and started by
 * startCreatedConnectWithFurtherInfo, which consumes the request, so the setters only take effect
 * between those two calls. Relay carries each network-thread report to the main thread, where the
 * handlers fill connectionData_, optionally decode JSON and send progress to the delegate.
 * Finishing, failing or cancelling all pass through endConnection, which clears the per-load state
 * before any action runs.
 */
#include "net/transport/QXHttpConnect.h"

#include "platform/foundation/error.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/url_connection.h"
#include "platform/foundation/url_response.h"

#include <QUrl>

QXHttpConnectDelegate::~QXHttpConnectDelegate() = default;

// The default delegate ignores progress, so a listener overrides only the reports it wants.
void QXHttpConnectDelegate::httpConnectDownloadedSize(QXHttpConnect&, quint64, quint64) {}

void QXHttpConnectDelegate::httpConnectDidSendBodyData(QXHttpConnect&, qint64, qint64, qint64) {}

// Hears the connection on the network thread and hands every report to the main thread,
// where it is dropped unless the connection is still the one its QXHttpConnect runs: a
// report already on its way when the load was cancelled or replaced must not reach it.
class QXHttpConnect::Relay final : public ns::URLConnectionDelegate {
public:
    // The owner is weak, so reports that arrive after the QXHttpConnect is gone are dropped.
    explicit Relay(std::weak_ptr<QXHttpConnect> owner) : owner_(std::move(owner)) {}

    void setConnection(const std::shared_ptr<ns::URLConnection>& connection) {
        connection_ = connection;
    }

    void didSendBodyData(ns::URLConnection&, qint64 bytesWritten, qint64 totalBytesWritten,
                         qint64 totalBytesExpectedToWrite) override {
        post([=](QXHttpConnect& owner) {
            owner.didSendBodyData(bytesWritten, totalBytesWritten, totalBytesExpectedToWrite);
        });
    }
    void didReceiveResponse(ns::URLConnection&,
                            const std::shared_ptr<const ns::URLResponse>& response) override {
        post([response](QXHttpConnect& owner) { owner.didReceiveResponse(response); });
    }
    void didReceiveData(ns::URLConnection&, const QByteArray& data) override {
        post([data](QXHttpConnect& owner) { owner.didReceiveData(data); });
    }
    void didFinishLoading(ns::URLConnection&) override {
        post([](QXHttpConnect& owner) { owner.didFinishLoading(); });
    }
    void didFailWithError(ns::URLConnection&, const ns::Error& error) override {
        post([error](QXHttpConnect& owner) { owner.didFailWithError(error); });
    }

private:
    template <class Report>
    void post(Report report) {
        // Both weak pointers are copied when the report is posted, so the check below judges the
        // connection the report came from.
        ns::MainQueue::post([owner = owner_, connection = connection_, report]() mutable {
            const auto self = owner.lock();
            const auto current = connection.lock();
            // A report posted before setConnection carries an empty connection and is dropped as
            // well.
            if (!self || !current || self->urlConnection_ != current) return;
            report(*self);
        });
    }

    std::weak_ptr<QXHttpConnect> owner_;
    std::weak_ptr<ns::URLConnection> connection_;
};

QXHttpConnect::QXHttpConnect() = default;

// Resetting the delegate first keeps progress reports from reaching it during teardown, and any
// report still queued fails to lock its owner.
QXHttpConnect::~QXHttpConnect() {
    delegate_.reset();
    if (urlConnection_) urlConnection_->cancel();
}

void QXHttpConnect::preCreateConnectRequestWithURL(const QString& url) {
    // Once a running load is cancelled and dropped, its queued reports no longer match
    // urlConnection_, and Relay discards them.
    if (urlConnection_) urlConnection_->cancel();
    urlConnection_.reset();
    downloadURL_ = url;
    connectionRequest_ = ns::URLRequest(
        QUrl(url), ns::URLRequest::CachePolicy::ReloadIgnoringLocalCacheData, kDefaultTimeout);
}

// This setter and the ones that follow do nothing without a prepared request, and starting a load
// consumes the request.
void QXHttpConnect::setTimeOut(double seconds) {
    if (connectionRequest_) connectionRequest_->setTimeoutInterval(seconds);
}

void QXHttpConnect::setHttpBody(const QByteArray& body) {
    if (connectionRequest_) connectionRequest_->setHTTPBody(body);
}

void QXHttpConnect::setHttpMethod(const QString& method) {
    if (connectionRequest_) connectionRequest_->setHTTPMethod(method);
}

void QXHttpConnect::setHttpHeader(const QVariantMap& fields) {
    if (connectionRequest_) {
        connectionRequest_->setAllHTTPHeaderFields(ns::HTTPHeaderFields::fromVariantMap(fields));
    }
}

void QXHttpConnect::setTarget(std::weak_ptr<void> target, Action successAction, Action failedAction,
                              Action timeoutAction) {
    // The target is held weakly: once it expires, perform skips every action.
    target_ = std::move(target);
    successAction_ = std::move(successAction);
    failedAction_ = std::move(failedAction);
    timeoutAction_ = std::move(timeoutAction);
}

void QXHttpConnect::startCreatedConnectWithFurtherInfo(const QVariant& furtherInfo) {
    // Without a prepared request, nothing starts; each preCreate call allows one start.
    if (!connectionRequest_) return;
    isRequesting_ = true;
    furtherInfo_ = furtherInfo;
    if (longConnect_) {
        // A long connection hands each piece on and keeps none: it runs as long as it lasts.
        connectionRequest_->setMaximumResponseLength(0);
        connectionRequest_->setDeadlineInterval(0);
    }
    // weak_from_this needs the object to be owned by a shared_ptr; otherwise the relay's owner
    // never locks and every report is dropped.
    auto relay = std::make_shared<Relay>(weak_from_this());
    urlConnection_ = ns::URLConnection::create(*connectionRequest_, relay, false);
    // The connection must be set before start, or its first reports would fail Relay's match and
    // be lost.
    relay->setConnection(urlConnection_);
    connectionRequest_.reset();
    urlConnection_->start();
}

void QXHttpConnect::cancelConnection() {
    if (urlConnection_) urlConnection_->cancel();
    endConnection();
}

void QXHttpConnect::endConnection() {
    // errorCode_, responseStatusCode_, furtherInfo_, the target and the actions survive, so an
    // action can still read them.
    urlConnection_.reset();
    connectionData_.reset();
    responseHttpHeaderFields_ = {};
    downloadURL_.clear();
    isRequesting_ = false;
}

QString QXHttpConnect::reponseHeadInfoWithField(const QString& field) const {
    // The header fields are cleared by endConnection before the success action runs, so a lookup
    // made from that action finds nothing.
    return responseHttpHeaderFields_.value(field);
}

QVariant QXHttpConnect::jsonEncodeFromData(const QVariant& data) const {
    // Anything other than raw bytes yields an invalid QVariant.
    if (data.typeId() != QMetaType::QByteArray) return {};
    const JsonDocument document(data.toByteArray(), 0, nullptr);
    return document.root();
}

bool QXHttpConnect::startJsonDecode() {
    return false;
}

bool QXHttpConnect::jsonDecodeWithData(const QByteArray&) {
    return false;
}

QVariant QXHttpConnect::endJsonDecode() {
    // The document and the started flag are reset on every call; the root is returned only when
    // decoding finished, and is otherwise invalid.
    jsonDecodeStarted_ = false;
    QVariant root;
    if (jsonDecodeFinished_ && document_) root = document_->root();
    document_.reset();
    return root;
}

void QXHttpConnect::didReceiveResponse(const std::shared_ptr<const ns::URLResponse>& response) {
    responseHttpHeaderFields_ = {};
    if (const auto* http = dynamic_cast<const ns::HTTPURLResponse*>(response.get())) {
        responseStatusCode_ = http->statusCode();
        responseHttpHeaderFields_ = http->allHeaderFields();
    }
    const qint64 expected = response->expectedContentLength();
    // An unknown length is stored as 0, so the progress reports then give 0 as the total.
    httpConnectExpectedSize_ = expected == ns::URLResponse::kUnknownLength ? 0 : expected;
    // A second response on the same load restarts the buffer empty and skips the size hint and the
    // decode start.
    if (connectionData_) {
        connectionData_.emplace();
        return;
    }
    connectionData_.emplace();
    connectionData_->expect(httpConnectExpectedSize_);
    // A streamed decode that cannot start cancels the load and fails it with error code 0.
    if (jsonEncode_ && !gzipEncode_ && !startJsonDecode()) failWithoutError();
}

void QXHttpConnect::didReceiveData(const QByteArray& data) {
    // In long mode each chunk goes to the success action as UTF-8 text; nothing is buffered and no
    // progress is sent.
    if (longConnect_) {
        perform(successAction_, QString::fromUtf8(data), furtherInfo_);
        return;
    }
    // Data that arrives before any response still gets a buffer.
    if (!connectionData_) connectionData_.emplace();
    // A body there is no memory for fails its own load.
    if (!connectionData_->append(data)) {
        // Cancelling first stops further reports for this load before it is failed.
        if (urlConnection_) urlConnection_->cancel();
        didFailWithError(ns::ReceivedBody::noMemoryError());
        return;
    }
    if (jsonEncode_ && !gzipEncode_ && !jsonDecodeWithData(data)) {
        failWithoutError();
        return;
    }
    if (const auto listener = delegate()) {
        // Progress gives the total bytes buffered so far, not the size of this chunk.
        listener->httpConnectDownloadedSize(*this, quint64(connectionData_->bytes().size()),
                                            quint64(httpConnectExpectedSize_));
    }
}

void QXHttpConnect::didFinishLoading() {
    // A load that received nothing reports an empty byte array.
    const QByteArray data = connectionData_ ? connectionData_->bytes() : QByteArray();
    QVariant result = data;
    // A gzip body is decoded in one piece here; otherwise the result comes from the streamed
    // decode.
    if (jsonEncode_) result = gzipEncode_ ? jsonEncodeFromData(result) : endJsonDecode();
    // The action may start the next load on this object: this one ends first.
    endConnection();
    perform(successAction_, result, furtherInfo_);
}

void QXHttpConnect::didFailWithError(const std::optional<ns::Error>& error) {
    // Any streamed decode is torn down so the next load starts without a stale document.
    if (jsonEncode_ && !gzipEncode_) endJsonDecode();
    endConnection();
    // A failure without an error, as from failWithoutError, records 0.
    errorCode_ = error ? int(error->code()) : 0;
    if (errorCode_ == ns::Error::kURLErrorTimedOut) {
        // A timeout runs the timeout action at once, and the failure action is not run.
        perform(timeoutAction_, QVariant(), furtherInfo_);
        return;
    }
    // The failure is told on the next turn of the run loop, as the connection's own
    // failure report would be.
    ns::MainQueue::post([weak = weak_from_this(), action = failedAction_, info = furtherInfo_] {
        // The action and info are captured now, so a later setTarget does not change what is
        // reported; if this object is gone by then, nothing runs.
        if (const auto self = weak.lock()) self->perform(action, QVariant(), info);
    });
}

void QXHttpConnect::didSendBodyData(qint64 bytesWritten, qint64 totalBytesWritten,
                                    qint64 totalBytesExpectedToWrite) {
    if (const auto listener = delegate()) {
        listener->httpConnectDidSendBodyData(*this, bytesWritten, totalBytesWritten,
                                             totalBytesExpectedToWrite);
    }
}

void QXHttpConnect::failWithoutError() {
    // The cancel keeps the connection from sending any more reports for the failed load.
    if (urlConnection_) urlConnection_->cancel();
    didFailWithError(std::nullopt);
}

void QXHttpConnect::perform(const Action& action, const QVariant& result,
                            const QVariant& furtherInfo) const {
    const auto target = target_.lock();
    // With no action, or once the target has expired, the report is silently dropped.
    if (!action || !target) return;
    // A copy: the action may replace the actions while it runs.
    const Action call = action;
    call(result, furtherInfo);
}
