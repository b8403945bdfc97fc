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

std::chrono::nanoseconds timeOf(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The processor time a thread has run is a system call to read, where the monotonic clock is
// not: the last reading of this thread's time is kept with the monotonic time it was read at,
// and as a thread runs no longer than the monotonic clock goes on, the two bound its time since
// without a call. An animation of tens of thousands of frames asks for each frame's scope.
struct Reading {
    std::chrono::nanoseconds run{-1};
    std::chrono::nanoseconds at{0};
};
thread_local Reading tLastReading;
// How recent a reading a scope may start from: it then counts at most this much more than it
// spends, a small share of any allowance.
constexpr std::chrono::microseconds kFresh{100};

// The processor time this thread has run.
std::chrono::nanoseconds threadTime() {
    const std::chrono::nanoseconds run = timeOf(CLOCK_THREAD_CPUTIME_ID);
    tLastReading = {run, timeOf(CLOCK_MONOTONIC)};
    return run;
}

// The processor time this thread has run at most, as the last reading bounds it.
std::chrono::nanoseconds mostThreadTime() {
    if (tLastReading.run.count() < 0) return threadTime();
    return tLastReading.run + (timeOf(CLOCK_MONOTONIC) - tLastReading.at);
}

// The processor time a scope starts at: the last reading where it is fresh, no later than now.
std::chrono::nanoseconds startTime() {
    if (tLastReading.run.count() >= 0 && timeOf(CLOCK_MONOTONIC) - tLastReading.at < kFresh) {
        return tLastReading.run;
    }
    return threadTime();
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
      startedAt_(startTime()),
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
    // Where even the most the thread can have run leaves every scope within its allowance of
    // time, and none was refused memory, its time is not read.
    const std::chrono::nanoseconds most = mostThreadTime();
    bool maySpend = false;
    for (DecodeScope* scope = tCurrent; scope != nullptr; scope = scope->outer_) {
        maySpend = maySpend || scope->spent_ || most - scope->startedAt_ >= scope->allowance_ ||
                   scope->meter_->refused();
    }
    if (!maySpend) return false;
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
