#include "platform/pictures/decode_scope.h"

#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <mutex>

#include <time.h>

namespace pictures {

namespace {

thread_local DecodeScope* tCurrent = nullptr;
QtMessageHandler gPreviousHandler = nullptr;
std::atomic<DecodeScope::Log> gLog = nullptr;

// The processor time this thread has run.
std::chrono::nanoseconds threadTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int kCheckedBuildFactor = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kCheckedBuildFactor = 4;
#else
constexpr int kCheckedBuildFactor = 1;
#endif
#else
constexpr int kCheckedBuildFactor = 1;
#endif

void writeOn(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (const DecodeScope::Log log = gLog.load(); log != nullptr && type == QtWarningMsg) {
        log(message);
    } else if (gPreviousHandler != nullptr) {
        gPreviousHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        std::fflush(stderr);
    }
}

// The platform's decoders warn through the log: a warning on a thread that decodes is the
// decode's, kept for its one line.
void keepDecodersWarnings(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
    if (tCurrent != nullptr && (type == QtWarningMsg || type == QtDebugMsg || type == QtInfoMsg)) {
        DecodeScope::warn(message);
        return;
    }
    writeOn(type, context, message);
}

}  // namespace

std::chrono::nanoseconds DecodeScope::allowanceFor(std::int64_t pixels) {
    return kCheckedBuildFactor *
           (kBaseAllowance + kAllowancePerPixel * std::max<std::int64_t>(0, pixels));
}

std::int64_t DecodeScope::memoryFor(std::int64_t decodingBytes, std::int64_t dataBytes) {
    return kBaseMemory + 2 * std::max<std::int64_t>(0, decodingBytes) +
           2 * std::max<std::int64_t>(0, dataBytes);
}

DecodeScope::DecodeScope(std::chrono::nanoseconds allowance, std::int64_t memory,
                         std::int64_t inflated)
    : meter_(std::in_place, memory),
      inflateMeter_(inflated),
      startedAt_(threadTime()),
      allowance_(allowance),
      outer_(tCurrent) {
    static std::once_flag installed;
    std::call_once(installed,
                   [] { gPreviousHandler = qInstallMessageHandler(keepDecodersWarnings); });
    tCurrent = this;
}

DecodeScope::~DecodeScope() {
    meter_.reset();
    tCurrent = outer_;
    if (warnings_ == 0) return;
    if (outer_ != nullptr) {
        if (outer_->warnings_ == 0) outer_->firstWarning_ = firstWarning_;
        outer_->warnings_ += warnings_;
        return;
    }
    const QString line =
        warnings_ == 1
            ? QStringLiteral("picture decoder: %1").arg(firstWarning_)
            : QStringLiteral("picture decoder: %1 (and %2 more warnings about this picture)")
                  .arg(firstWarning_)
                  .arg(warnings_ - 1);
    writeOn(QtWarningMsg, QMessageLogContext(), line);
}

bool DecodeScope::spent() {
    if (tCurrent == nullptr) return false;
    const std::chrono::nanoseconds now = threadTime();
    bool spent = false;
    for (DecodeScope* scope = tCurrent; scope != nullptr; scope = scope->outer_) {
        if (!scope->spent_ &&
            (now - scope->startedAt_ >= scope->allowance_ || scope->meter_->refused())) {
            scope->spent_ = true;
        }
        spent = spent || scope->spent_;
    }
    return spent;
}

DecodeScope::Log DecodeScope::setLog(Log log) {
    return gLog.exchange(log);
}

void DecodeScope::warn(const QString& text) {
    if (tCurrent == nullptr) {
        writeOn(QtWarningMsg, QMessageLogContext(), text);
        return;
    }
    if (tCurrent->warnings_++ == 0) tCurrent->firstWarning_ = text;
}

}  // namespace pictures
