/*
 * Shows a picture fetched from a URL and keeps each fetched picture as a file in the caches
 * folder, named by the MD5 of its URL, so a URL already kept is shown from disk and not fetched
 * again. setImageURL() chooses between disk and network. loadImage() starts a platform connection
 * whose Loader collects the bytes on the network thread and posts the end to the main thread,
 * where finishLoading() or failLoading() runs. Only the Loader the view holds in loader_ may
 * deliver, so stopLoading() and a new URL silence an older load. Failed loads are retried after a
 * doubling delay, up to kMaxRetries times.
 */
#include "ui/image/AsynImageView.h"

#include "platform/foundation/file_manager.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/url_cache.h"
#include "platform/foundation/url_connection.h"
#include "platform/foundation/url_response.h"
#include "platform/uikit/application.h"
#include "platform/uikit/color.h"
#include "platform/uikit/image.h"

#include <QCryptographicHash>

#include <mutex>

namespace {

constexpr double kBorderWidth = 2.0;
constexpr double kFirstRetryDelay = 1.0;

}  // namespace

// Gathers a load's bytes on the network thread and hands the end to the view on the main
// thread, with the file name of the URL it was started for.
class AsynImageView::Loader final : public ns::URLConnectionDelegate {
public:
    Loader(std::weak_ptr<AsynImageView> view, QString fileName)
        : view_(std::move(view)), fileName_(std::move(fileName)) {}

    void didReceiveResponse(ns::URLConnection&,
                            const std::shared_ptr<const ns::URLResponse>& response) override {
        const auto http = std::dynamic_pointer_cast<const ns::HTTPURLResponse>(response);
        std::lock_guard lock(mutex_);
        // Only an HTTP response can be refused: a status of 400 or more sets the mark, and each
        // later response overwrites it.
        refused_ = http && http->statusCode() >= 400;
    }
    void didReceiveData(ns::URLConnection&, const QByteArray& data) override {
        std::lock_guard lock(mutex_);
        if (data_.isNull()) data_.reserve(2048);
        data_.append(data);
    }
    void didFinishLoading(ns::URLConnection&) override {
        QByteArray data;
        {
            std::lock_guard lock(mutex_);
            // An error status is a failure whatever its body: a kept file is never fetched
            // again, so an error page kept would stand for the picture for good.
            if (refused_) {
                answer([](AsynImageView& view) { view.failLoading(); });
                return;
            }
            // The bytes are moved out under the lock, so the posted work carries its own buffer
            // and the loader's buffer is not touched again.
            data = std::move(data_);
        }
        answer([data, fileName = fileName_](AsynImageView& view) {
            view.finishLoading(data, fileName);
        });
    }
    void didFailWithError(ns::URLConnection&, const ns::Error&) override {
        answer([](AsynImageView& view) { view.failLoading(); });
    }

private:
    void answer(std::function<void(AsynImageView&)> work) {
        // The view is held weakly and the loader only by its address. The work runs only if the
        // view still lives and still holds this very loader, so a load stopped by stopLoading() or
        // replaced for a new URL delivers nothing.
        ns::MainQueue::post([view = view_, self = this, work = std::move(work)] {
            auto shown = view.lock();
            if (shown && shown->loader_.get() == self) work(*shown);
        });
    }

    std::weak_ptr<AsynImageView> view_;
    const QString fileName_;
    std::mutex mutex_;
    QByteArray data_;
    bool refused_ = false;
};

AsynImageView::AsynImageView() : AsynImageView(ui::Rect{}) {}

AsynImageView::AsynImageView(const ui::Rect& frame) : ui::ImageView(frame) {
    layer()->setBorderColor(ui::Color::whiteColor());
    layer()->setBorderWidth(kBorderWidth);
    setBackgroundColor(ui::Color::grayColor());
}

AsynImageView::~AsynImageView() {
    // Cancels the pending retry and the connection, so neither keeps running for a view that is
    // gone; answers already posted find no view and do nothing.
    retry_.cancel();
    if (connection_) connection_->cancel();
}

QString AsynImageView::fileNameForURL(const QString& url) {
    const QString folder = ns::Sandbox::caches() + QStringLiteral("/AsynImage");
    const QByteArray digest = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5);
    // The name is the folder plus the 32 lowercase hex digits of the MD5 of the URL's UTF-8 bytes,
    // so equal URLs share one file and no character of the URL reaches the path.
    return folder + QLatin1Char('/') + QString::fromLatin1(digest.toHex());
}

void AsynImageView::setPlaceholderImage(std::shared_ptr<ui::Image> image) {
    // Setting the same placeholder again keeps whatever picture is shown, even a loaded one; only
    // a new placeholder replaces it.
    if (image == placeholderImage_) return;
    placeholderImage_ = std::move(image);
    setImage(placeholderImage_);
}

void AsynImageView::setImageURL(const QString& url) {
    if (url != imageURL_) {
        // The earlier URL's load is of no use now, and must not fill the new name.
        stopLoading();
        retries_ = 0;
        setImage(placeholderImage_);
        imageURL_ = url;
    }
    // An empty URL leaves the placeholder. Setting the same URL again skips the reset above and
    // only checks disk, or starts a load if none runs.
    if (imageURL_.isEmpty()) return;
    fileName_ = fileNameForURL(imageURL_);
    ns::FileManager::createDirectoryAtPath(ns::Sandbox::caches() + QStringLiteral("/AsynImage"),
                                           true);
    if (ns::FileManager::fileExistsAtPath(fileName_)) {
        showFile(fileName_);
        return;
    }
    loadImage();
}

void AsynImageView::loadImage() {
    // At most one load runs at a time; a call while a connection exists does nothing.
    if (connection_ || imageURL_.isEmpty()) return;
    ns::URLRequest request(QUrl(imageURL_),
                           ns::URLRequest::CachePolicy::ReloadIgnoringLocalCacheData, kTimeout);
    // A response the shared URL cache already holds is served from that cache without loading.
    if (ns::URLCache::sharedURLCache()->cachedResponseForRequest(request)) {
        request.setCachePolicy(ns::URLRequest::CachePolicy::ReturnCacheDataDontLoad);
    }
    // The Loader carries the name for the URL current now, so its bytes go to the file of the URL
    // it was started for.
    loader_ = std::make_shared<Loader>(weakAs<AsynImageView>(), fileNameForURL(imageURL_));
    connection_ = ns::URLConnection::connectionWithRequest(request, loader_);
    ui::Application::sharedApplication().setNetworkActivityIndicatorVisible(true);
}

void AsynImageView::stopLoading() {
    retry_.cancel();
    if (connection_) connection_->cancel();
    connection_.reset();
    loader_.reset();
}

void AsynImageView::finishLoading(const QByteArray& data, const QString& fileName) {
    ui::Application::sharedApplication().setNetworkActivityIndicatorVisible(false);
    connection_.reset();
    loader_.reset();
    // Bytes that are no picture are not kept either. The picture that tells them one is the one
    // shown once they are kept, as their file would decode to it again.
    auto image = ui::Image::imageWithData(data);
    if (!image) {
        failLoading();
        return;
    }
    // The picture is shown only once its file is written. If writing fails, the placeholder stays
    // and no retry is scheduled.
    if (ns::FileManager::createFileAtPath(fileName, data)) setImage(std::move(image));
}

void AsynImageView::failLoading() {
    ui::Application::sharedApplication().setNetworkActivityIndicatorVisible(false);
    retry_.cancel();
    connection_.reset();
    loader_.reset();
    // Retries stop here. retries_ is reset only by a different URL, so later failures of this URL
    // are not retried.
    if (retries_ >= kMaxRetries) return;
    // The delay doubles: retries_ of 0, 1 and 2 give 1, 2 and 4 seconds.
    const double delay = kFirstRetryDelay * double(1 << retries_);
    ++retries_;
    const std::weak_ptr<AsynImageView> weak = weakAs<AsynImageView>();
    // Held weakly, a pending retry does not keep the view alive; stopLoading() cancels it.
    retry_ = ns::DelayedCall::schedule(ns::seconds(delay), [weak] {
        if (auto self = weak.lock()) self->loadImage();
    });
}

void AsynImageView::showFile(const QString& fileName) {
    // A file that does not decode leaves the current picture shown.
    if (auto image = ui::Image::imageWithContentsOfFile(fileName)) setImage(image);
}
