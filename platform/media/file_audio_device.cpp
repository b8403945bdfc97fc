/*
 * Stands in for an audio device with two files: input plays a WAV file's PCM as if a microphone
 * heard it, and output writes played PCM into a WAV file. Both run on a repeating timer and move
 * as many bytes as the clock says are due since they started, so sound goes at the pace of its
 * sample rate. FileInput pads with silence once the file runs out and never ends by itself.
 * FileOutput writes its header first, rewrites it with the real size on stop(), and calls
 * `finished` once every byte is written.
 */
#include "platform/media/file_audio_device.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/timer.h"

#include <cmath>
#include <cstdio>

namespace av {

namespace {

// Each tick moves every frame due since the start, so a late tick catches up in one larger piece;
// the tick only sets how coarse the pieces are.
constexpr ns::Duration kTick = std::chrono::milliseconds(20);

// A unique_ptr never calls its deleter while it holds null, so fclose only sees files that opened.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// "8000 Hz mono 16-bit": what a message says of a format.
QString describe(const AudioFormat& format) {
    // Any channel count other than 1 is named stereo.
    return QStringLiteral("%1 Hz %2 %3-bit")
        .arg(format.sampleRate)
        .arg(format.channels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo"))
        .arg(format.bitsPerSample);
}

// Sample frames due after the time since `start` on the clock.
qint64 framesDue(ns::Duration start, int sampleRate) {
    const double elapsed = ns::toSeconds(ns::Clock::shared().uptime() - start);
    // At 44100 Hz after 0.02 s this is 882 frames; the 1e-6 keeps a product that lands a hair
    // under a whole number, such as 881.9999999, from flooring one frame short.
    return static_cast<qint64>(std::floor(elapsed * sampleRate + 1e-6));
}

class FileInput final : public AudioInput {
public:
    FileInput(const AudioFormat& format, QByteArray pcm, SamplesHandler samples)
        : format_(format),
          pcm_(std::move(pcm)),
          samples_(std::move(samples)),
          start_(ns::Clock::shared().uptime()) {
        // The timer's callback holds a raw `this`; the destructor's stop() invalidates it before
        // the members go.
        timer_ = ns::Timer::scheduledTimer(kTick, true, [this](ns::Timer&) { deliverDue(); });
    }
    ~FileInput() override { stop(); }

    void stop() override {
        if (timer_) timer_->invalidate();
        timer_.reset();
    }

private:
    void deliverDue() {
        // A byte count: at 8000 Hz mono 16-bit, 20 ms gives 160 frames, so 320 bytes.
        const qint64 due = framesDue(start_, format_.sampleRate) * format_.bytesPerFrame();
        if (due <= delivered_) return;
        // Past the end of `pcm_`, mid() returns a shorter or empty piece, which the padding below
        // makes up.
        QByteArray chunk = pcm_.mid(delivered_, due - delivered_);
        // Past the end of the file the microphone hears silence (the 8-bit zero is 128).
        chunk.append(due - delivered_ - chunk.size(), format_.bitsPerSample == 8 ? '\x80' : '\0');
        delivered_ = due;
        samples_(chunk);
    }

    AudioFormat format_;
    QByteArray pcm_;
    SamplesHandler samples_;
    ns::Duration start_;
    qint64 delivered_ = 0;
    std::shared_ptr<ns::Timer> timer_;
};

class FileOutput final : public AudioOutput {
public:
    FileOutput(File file, const AudioFormat& format, QByteArray pcm, std::function<void()> finished)
        : file_(std::move(file)),
          format_(format),
          pcm_(std::move(pcm)),
          finished_(std::move(finished)),
          start_(ns::Clock::shared().uptime()) {
        // The data size is not yet known, so 0 goes in now and the real size at stop().
        writeWaveHeader(file_.get(), format_, 0);
        timer_ = ns::Timer::scheduledTimer(kTick, true, [this](ns::Timer&) { writeDue(); });
    }
    ~FileOutput() override { stop(); }

    void stop() override {
        if (timer_) timer_->invalidate();
        timer_.reset();
        // A second stop(), as from the destructor after writeDue() finished, only drops the timer.
        if (!file_) return;
        std::rewind(file_.get());
        writeWaveHeader(file_.get(), format_, static_cast<std::uint32_t>(written_));
        file_.reset();
    }

    [[nodiscard]] double currentTime() const override {
        // Counts whole frames: 1003 bytes written at 4 bytes a frame and 44100 Hz are 250 frames,
        // about 0.00567 s.
        return double(written_ / format_.bytesPerFrame()) / format_.sampleRate;
    }

private:
    void writeDue() {
        // Never past the end of the sound, however late the tick.
        const qint64 due = std::min<qint64>(
            framesDue(start_, format_.sampleRate) * format_.bytesPerFrame(), pcm_.size());
        if (due > written_) {
            std::fwrite(pcm_.constData() + written_, 1, std::size_t(due - written_), file_.get());
            written_ = due;
        }
        if (written_ < pcm_.size()) return;
        // The header is rewritten and the file closed before `finished` runs, so the file is
        // complete when the owner hears of it.
        stop();
        // The owner may drop this output from inside the call.
        auto finished = std::move(finished_);
        if (finished) finished();
    }

    File file_;
    AudioFormat format_;
    QByteArray pcm_;
    std::function<void()> finished_;
    ns::Duration start_;
    qint64 written_ = 0;
    std::shared_ptr<ns::Timer> timer_;
};

}  // namespace

std::optional<WaveSamples> readWaveSamples(const QString& path) {
    File file(std::fopen(path.toUtf8().constData(), "rb"));
    if (!file) return std::nullopt;
    WaveSamples samples{readWaveHeader(file.get()), {}};
    if (!samples.header.isPcm()) return std::nullopt;
    samples.pcm.resize(samples.header.dataSize);
    const std::size_t read = std::fread(samples.pcm.data(), 1, samples.pcm.size(), file.get());
    // A file shorter than its header declares keeps what was read; with 4-byte frames, 1003 bytes
    // read lose 3 in the chop below.
    samples.pcm.truncate(static_cast<qsizetype>(read));
    // Whole sample frames only.
    samples.pcm.chop(samples.pcm.size() % samples.header.format.bytesPerFrame());
    return samples;
}

FileAudioDevice::FileAudioDevice(QString inputPath, QString outputPath)
    : inputPath_(std::move(inputPath)), outputPath_(std::move(outputPath)) {}

bool FileAudioDevice::inputAvailable() const {
    // Reads the whole file and checks its header on each call.
    return !inputPath_.isEmpty() && readWaveSamples(inputPath_).has_value();
}

std::unique_ptr<AudioInput> FileAudioDevice::startInput(const AudioFormat& format,
                                                        AudioInput::SamplesHandler samples,
                                                        ns::Error* error) {
    std::optional<WaveSamples> input =
        inputPath_.isEmpty() ? std::nullopt : readWaveSamples(inputPath_);
    // The formats must match in every field the comparison looks at, so a file at another rate,
    // channel count or depth counts as no microphone.
    if (!input || input->header.format != format) {
        // The file stands in for a microphone that records in the format asked for: the
        // message names both, for whoever chose the file.
        if (error)
            *error = audioError(
                kAudioErrorDeviceNotAvailable,
                input ? QStringLiteral("The microphone's file %1 is %2 PCM; "
                                       "recording needs %3 PCM")
                            .arg(inputPath_, describe(input->header.format), describe(format))
                      : QStringLiteral("No audio input"));
        return nullptr;
    }
    // The file's PCM moves into the input, which delivers it from its start.
    return std::make_unique<FileInput>(format, std::move(input->pcm), std::move(samples));
}

std::unique_ptr<AudioOutput> FileAudioDevice::startOutput(const AudioFormat& format, QByteArray pcm,
                                                          std::function<void()> finished,
                                                          ns::Error* error) {
    File file(std::fopen(outputPath_.toUtf8().constData(), "wb"));
    if (!file || !format.isSupportedPcm()) {
        if (error)
            *error = audioError(kAudioErrorDeviceNotAvailable,
                                QStringLiteral("The output file can't be written"));
        return nullptr;
    }
    return std::make_unique<FileOutput>(std::move(file), format, std::move(pcm),
                                        std::move(finished));
}

}  // namespace av
