#include "platform/pictures/inflate_meter.h"

#include <zlib.h>

#include <algorithm>

#include <dlfcn.h>

namespace pictures {

namespace {

thread_local InflateMeter* tMeter = nullptr;

}  // namespace

InflateMeter::InflateMeter(std::int64_t allowance) : allowance_(allowance), outer_(tMeter) {
    if (outer_ != nullptr) {
        allowance_ = std::min(allowance_, outer_->allowance_ - outer_->inflated_);
    }
    tMeter = this;
}

InflateMeter::~InflateMeter() {
    tMeter = outer_;
    if (outer_ == nullptr) return;
    outer_->inflated_ += inflated_;
    outer_->reached_ = outer_->reached_ || reached_;
}

std::int64_t InflateMeter::room() {
    const InflateMeter* meter = tMeter;
    return meter == nullptr ? -1 : std::max<std::int64_t>(0, meter->allowance_ - meter->inflated_);
}

void InflateMeter::inflatedBy(std::int64_t bytes, bool reachedAllowance) {
    InflateMeter* meter = tMeter;
    if (meter == nullptr) return;
    meter->inflated_ += bytes;
    meter->reached_ = meter->reached_ || reachedAllowance;
}

}  // namespace pictures

// zlib's inflate, in front of the library's own: every caller in the process reaches it, the
// decoders inside the platform's libraries too.
extern "C" int inflate(z_streamp stream, int flush) {
    using Inflate = int (*)(z_streamp, int);
    static const auto zlibInflate = reinterpret_cast<Inflate>(dlsym(RTLD_NEXT, "inflate"));
    const std::int64_t room = pictures::InflateMeter::room();
    if (room < 0 || stream == nullptr) return zlibInflate(stream, flush);
    if (room == 0) {
        pictures::InflateMeter::inflatedBy(0, true);
        return Z_STREAM_END;
    }
    // The stream may fill no more than the room: the rest of its output space is handed back
    // untouched, as the caller counts it.
    const uInt given = stream->avail_out;
    const auto allowed = uInt(std::min<std::int64_t>(given, room));
    stream->avail_out = allowed;
    const uLong before = stream->total_out;
    const int status = zlibInflate(stream, flush);
    stream->avail_out += given - allowed;
    const auto made = std::int64_t(stream->total_out - before);
    const bool reached = made >= room && status == Z_OK;
    pictures::InflateMeter::inflatedBy(made, reached);
    return reached ? Z_STREAM_END : status;
}
