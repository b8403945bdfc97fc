/*
 * Records linear PCM from the current audio device into a WAVE file. create checks the settings,
 * and prepareToRecord opens the file with a header of zero length. start begins device input,
 * whose callback feeds receive through a weak pointer. finish stops the input, rewrites the header
 * with the bytes recorded and closes the file. receive writes each buffer, cuts it at an optional
 * frame limit and, when metering is on, gathers per-channel sums and peaks that updateMeters turns
 * into decibels. Because start and finish use weak_from_this and shared_from_this, the recorder
 * must be owned by a shared_ptr, as create arranges.
 */
#include "platform/media/audio_recorder.h"

#include "platform/media/audio_device.h"
#include "platform/media/audio_session.h"

#include <cmath>

namespace av {

namespace {

// The floor reported for silence, for levels of zero or less and for channels that received no
// samples.
constexpr float kSilenceDecibels = -160;

float decibels(double level) {
    // Example: level 1.0 gives 0 dB and 0.5 about -6 dB, while anything at or below 1e-8 is held
    // at -160.
    if (level <= 0) return kSilenceDecibels;
    return std::max(kSilenceDecibels, static_cast<float>(20 * std::log10(level)));
}

}  // namespace

void AudioRecorderDelegate::audioRecorderDidFinishRecording(AudioRecorder&, bool) {}

std::shared_ptr<AudioRecorder> AudioRecorder::create(const QString& path,
                                                     const QVariantMap& settings,
                                                     ns::Error* error) {
    // Missing keys fall back to linear PCM at 44100 Hz, two channels and 16 bits.
    AudioFormat format{44100, 2, 16};
    const quint32 formatId = settings.value(kFormatIDKey, kAudioFormatLinearPCM).toUInt();
    format.sampleRate = qRound(settings.value(kSampleRateKey, 44100.0).toDouble());
    format.channels = settings.value(kNumberOfChannelsKey, 2).toInt();
    format.bitsPerSample = settings.value(kLinearPCMBitDepthKey, 16).toInt();
    // Any format id other than linear PCM is refused, as is a layout isSupportedPcm rejects or an
    // empty path.
    if (formatId != kAudioFormatLinearPCM || !format.isSupportedPcm() || path.isEmpty()) {
        if (error)
            *error = audioError(kAudioErrorFileFormatNotRecognized,
                                QStringLiteral("The recording settings are not supported"));
        return nullptr;
    }
    // Owned by a shared_ptr from the start, which weak_from_this in start depends on.
    return std::shared_ptr<AudioRecorder>(new AudioRecorder(path, format));
}

AudioRecorder::AudioRecorder(QString path, const AudioFormat& format)
    : path_(std::move(path)), format_(format) {}

AudioRecorder::~AudioRecorder() {
    // Passing false ends before shared_from_this, which cannot be used while the object is being
    // destroyed; the file still gets its final header.
    finish(false);
}

bool AudioRecorder::prepareToRecord() {
    // While input runs, the open file is kept. Otherwise a leftover file is closed, and the path
    // is reopened empty, discarding any earlier recording.
    if (isRecording()) return true;
    if (file_) std::fclose(file_);
    file_ = std::fopen(path_.toUtf8().constData(), "wb");
    bytesRecorded_ = 0;
    return file_ && writeWaveHeader(file_, format_, 0);
}

bool AudioRecorder::record(ns::Error* error) {
    return start(-1, error);
}

bool AudioRecorder::recordForDuration(double seconds, ns::Error* error) {
    // Example: 2.5 s at 44100 Hz is a limit of 110250 frames.
    return start(static_cast<qint64>(std::llround(seconds * format_.sampleRate)), error);
}

bool AudioRecorder::start(qint64 frameLimit, ns::Error* error) {
    // A second start while recording leaves the running input and its limit unchanged.
    if (isRecording()) return true;
    if (!AudioSession::sharedInstance().allowsRecording()) {
        if (error)
            *error = audioError(kAudioErrorRecordingNotAllowed,
                                QStringLiteral("Recording is not allowed"));
        return false;
    }
    // A file prepared earlier is kept rather than reopened.
    if (!file_ && !prepareToRecord()) {
        if (error)
            *error = audioError(kAudioErrorDeviceNotAvailable,
                                QStringLiteral("The recording file can't be written"));
        return false;
    }
    // A negative limit means none. Metering sums from a previous run are cleared.
    frameLimit_ = frameLimit;
    pending_ = {};
    input_ = AudioDevice::current().startInput(
        format_,
        [weak = weak_from_this()](const QByteArray& pcm) {
            if (auto self = weak.lock()) self->receive(pcm);
        },
        error);
    return input_ != nullptr;
}

void AudioRecorder::stop() {
    finish(true);
}

double AudioRecorder::currentTime() const {
    // A partial frame is dropped before converting. Example: 1000 bytes at 4 bytes per frame and
    // 44100 Hz is 250 frames, about 5.7 ms.
    return double(bytesRecorded_ / format_.bytesPerFrame()) / format_.sampleRate;
}

void AudioRecorder::receive(QByteArray pcm) {
    // Buffers arriving after finish closed the file are dropped.
    if (!file_) return;
    const int frameBytes = format_.bytesPerFrame();
    bool limitReached = false;
    if (frameLimit_ >= 0) {
        // room is the number of bytes left before the limit. The buffer is cut to it, never below
        // zero, and a buffer that fills it exactly also ends the recording. Example: a 100-frame
        // limit at 4 bytes with 380 bytes written leaves 20, so a 64-byte buffer writes 20 and
        // finishes.
        const qint64 room = frameLimit_ * frameBytes - bytesRecorded_;
        limitReached = pcm.size() >= room;
        pcm.truncate(static_cast<qsizetype>(std::max<qint64>(0, room)));
    }
    std::fwrite(pcm.constData(), 1, std::size_t(pcm.size()), file_);
    bytesRecorded_ += pcm.size();

    if (meteringEnabled_) {
        // One-byte samples are read as unsigned and centred on 128. Wider ones are read as 16-bit
        // little-endian signed, low byte first. Both are scaled to about -1..1.
        const int bytesPerSample = format_.bitsPerSample / 8;
        // Only whole frames are metered; a trailing partial frame is ignored.
        for (qsizetype offset = 0; offset + frameBytes <= pcm.size(); offset += frameBytes) {
            for (int channel = 0; channel < format_.channels; ++channel) {
                const auto* sample = reinterpret_cast<const uchar*>(pcm.constData()) + offset +
                                     channel * bytesPerSample;
                const double value = bytesPerSample == 1
                                         ? (sample[0] - 128) / 128.0
                                         : std::int16_t(sample[0] | sample[1] << 8) / 32768.0;
                Level& level = pending_[std::size_t(channel)];
                level.sumOfSquares += value * value;
                level.peak = std::max(level.peak, std::abs(value));
                ++level.samples;
            }
        }
    }
    // Finishing comes last, so the final buffer is written and metered before the header is
    // rewritten.
    if (limitReached) finish(true);
}

void AudioRecorder::updateMeters() {
    // Each call covers the audio received since the previous call, and the readings hold until the
    // next one.
    for (std::size_t channel = 0; channel < pending_.size(); ++channel) {
        const Level& level = pending_[channel];
        // The average is the RMS level: the square root of the mean of the squared samples.
        average_[channel] = level.samples
                                ? decibels(std::sqrt(level.sumOfSquares / double(level.samples)))
                                : kSilenceDecibels;
        peak_[channel] = level.samples ? decibels(level.peak) : kSilenceDecibels;
    }
    pending_ = {};
}

float AudioRecorder::averagePowerForChannel(int channel) const {
    // Channels outside the format read as silence.
    return channel >= 0 && channel < format_.channels ? average_[std::size_t(channel)]
                                                      : kSilenceDecibels;
}

float AudioRecorder::peakPowerForChannel(int channel) const {
    return channel >= 0 && channel < format_.channels ? peak_[std::size_t(channel)]
                                                      : kSilenceDecibels;
}

void AudioRecorder::finish(bool tellDelegate) {
    // Read first, before the input and file are torn down.
    const bool wasRecording = isRecording();
    if (input_) input_->stop();
    input_.reset();
    if (file_) {
        // Rewinds to write the header over the zero-length placeholder, now with the byte count.
        std::rewind(file_);
        writeWaveHeader(file_, format_, static_cast<std::uint32_t>(bytesRecorded_));
        std::fclose(file_);
        file_ = nullptr;
    }
    // Called from the destructor, or when nothing was recording, the delegate is not told.
    if (!wasRecording || !tellDelegate) return;
    // The delegate may let the recorder go.
    const auto self = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->audioRecorderDidFinishRecording(*this, true);
}

}  // namespace av
