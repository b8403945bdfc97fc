#include "platform/media/audio_device.h"
#include "platform/media/audio_player.h"
#include "platform/media/audio_recorder.h"
#include "platform/media/audio_session.h"
#include "platform/media/file_audio_device.h"

#include "VoiceFiles.h"

#include "SandboxTest.h"

#include <QFileInfo>

#include <cmath>

using namespace voice_files;

namespace {

// A sine of amplitude `amplitude` (of full scale 32768) at 8 kHz, `seconds` long.
QByteArray sine(double seconds, double amplitude) {
    QByteArray pcm;
    // One sample per 1/8000 s: 2.0 seconds gives 16000 samples, or 32000 bytes, which is why the
    // tests count 16000 bytes per second of audio.
    const int samples = static_cast<int>(seconds * 8000);
    // The rounded sine goes through int16 to uint16 so that negative samples keep their
    // two's-complement bits when written as two little-endian bytes. At 500 Hz there are 16
    // samples a period.
    for (int i = 0; i < samples; ++i)
        appendLittleEndian(pcm,
                           std::uint16_t(std::int16_t(
                               std::lround(amplitude * std::sin(2 * M_PI * 500 * i / 8000.0)))),
                           2);
    return pcm;
}

// Keeps the recorder's currentTime at the moment of finishing, so a test can see where a timed
// recording stopped.
struct RecorderEvents : av::AudioRecorderDelegate {
    void audioRecorderDidFinishRecording(av::AudioRecorder& recorder, bool successfully) override {
        ++finished;
        recordedSeconds = recorder.currentTime();
        EXPECT_TRUE(successfully);
    }
    int finished = 0;
    double recordedSeconds = 0;
};

struct PlayerEvents : av::AudioPlayerDelegate {
    void audioPlayerDidFinishPlaying(av::AudioPlayer&, bool successfully) override {
        // An unsuccessful finish adds 100, so it never looks like a count of successful ones.
        finished += successfully ? 1 : 100;
    }
    void audioPlayerDecodeErrorDidOccur(av::AudioPlayer&, const ns::Error& error) override {
        decodeErrors.push_back(error);
    }
    int finished = 0;
    std::vector<ns::Error> decodeErrors;
};

class AudioStandInTest : public SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        // The session is a shared singleton and outlives each test, so its state is cleared before
        // the device is installed.
        av::AudioSession::sharedInstance().reset();
        input_ = sine(2.0, 16384);
        write(path("microphone.wav"), wave(input_));
        useDevice(path("microphone.wav"));
    }
    void TearDown() override {
        av::AudioDevice::install(nullptr);
        av::AudioSession::sharedInstance().reset();
        SandboxTest::TearDown();
    }

    [[nodiscard]] QString path(const QString& name) const { return sandboxPath() + "/" + name; }
    void useDevice(const QString& input) {
        av::AudioDevice::install(std::make_shared<av::FileAudioDevice>(input, path("speaker.wav")));
    }
    static QVariantMap voiceSettings() {
        return {{av::kFormatIDKey, av::kAudioFormatLinearPCM},
                {av::kSampleRateKey, 8000.0},
                {av::kNumberOfChannelsKey, 1}};
    }
    // The session's category and activation are set before create, and create may return null,
    // which callers check.
    std::shared_ptr<av::AudioRecorder> recorder(const QString& name = "note") {
        auto& session = av::AudioSession::sharedInstance();
        session.setCategory(av::AudioSession::Category::PlayAndRecord);
        session.setActive(true);
        return av::AudioRecorder::create(path(name), voiceSettings());
    }

    QByteArray input_;
};

TEST_F(AudioStandInTest, RecordsTheMicrophoneAsVoicePcmWithLevels) {
    auto events = std::make_shared<RecorderEvents>();
    auto recording = recorder();
    ASSERT_TRUE(recording);
    recording->setDelegate(events);
    recording->setMeteringEnabled(true);
    ASSERT_TRUE(recording->prepareToRecord());
    ASSERT_TRUE(recording->record());
    EXPECT_TRUE(recording->isRecording());

    clock().advance(500ms);
    recording->updateMeters();
    // A sine at half of full scale: peak -6.02 dB, average (its RMS) 3 dB lower.
    EXPECT_NEAR(recording->peakPowerForChannel(0), -6.02, 0.05);
    EXPECT_NEAR(recording->averagePowerForChannel(0), -9.03, 0.05);
    // currentTime follows the test clock exactly, with no drift from real time.
    EXPECT_DOUBLE_EQ(recording->currentTime(), 0.5);

    // Past the end of the file the room is silent.
    clock().advance(2s);
    recording->updateMeters();
    recording->updateMeters();
    // After the 2 s of file have run out, the input is silence and the average meter sits at its
    // floor of -160 dB.
    EXPECT_EQ(recording->averagePowerForChannel(0), -160);
    recording->stop();
    EXPECT_EQ(events->finished, 1);
    EXPECT_FALSE(recording->isRecording());

    const QByteArray file = read(path("note"));
    // Recording ran 0.5 + 2 = 2.5 s, so the header must describe 2.5 × 16000 = 40000 data bytes.
    // The first 2 s are the microphone's samples and the last 0.5 s is 8000 bytes of zeros.
    EXPECT_EQ(file.left(44), wave(QByteArray(2.5 * 16000, '\0')).left(44));
    EXPECT_EQ(file.mid(44, input_.size()), input_);
    EXPECT_EQ(file.mid(44 + input_.size()), QByteArray(0.5 * 16000, '\0'));
}

TEST_F(AudioStandInTest, TimedRecordingsEndThemselvesAtTheLimit) {
    auto events = std::make_shared<RecorderEvents>();
    auto recording = recorder();
    recording->setDelegate(events);
    // The recording stops itself at 1.25 s even though the clock runs 3 s, leaving 44 + 20000
    // bytes on disk.
    ASSERT_TRUE(recording->recordForDuration(1.25));
    clock().advance(3s);
    EXPECT_EQ(events->finished, 1);
    EXPECT_DOUBLE_EQ(events->recordedSeconds, 1.25);
    EXPECT_EQ(read(path("note")).size(), 44 + 1.25 * 16000);
    // Stopping a recording that has already ended sends no second notification.
    recording->stop();
    EXPECT_EQ(events->finished, 1);
}

TEST_F(AudioStandInTest, RecordingNeedsTheRightSessionPermissionAndInput) {
    auto& session = av::AudioSession::sharedInstance();
    auto recording = recorder();
    // A Playback category refuses to record and reports kAudioErrorRecordingNotAllowed.
    session.setCategory(av::AudioSession::Category::Playback);
    ns::Error error;
    EXPECT_FALSE(recording->record(&error));
    EXPECT_EQ(error.code(), av::kAudioErrorRecordingNotAllowed);

    session.setCategory(av::AudioSession::Category::PlayAndRecord);
    session.setRecordPermissionAnswer(false);
    std::vector<bool> answers;
    session.requestRecordPermission([&](bool granted) { answers.push_back(granted); });
    // A first permission request is answered later on the main loop, never inside the call.
    EXPECT_TRUE(answers.empty());  // the user is still deciding
    ASSERT_TRUE(runMainLoopUntil([&] { return answers.size() == 1; }));
    EXPECT_FALSE(answers[0]);
    // Once answered, a repeated request gets the same answer at once, without waiting for the
    // loop.
    session.requestRecordPermission([&](bool granted) { answers.push_back(granted); });
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_FALSE(recording->record());

    session.reset();
    session.setCategory(av::AudioSession::Category::Record);
    // A device with no input file leaves the session without an input, so recording fails.
    useDevice(QString());
    EXPECT_FALSE(session.inputIsAvailable());
    EXPECT_FALSE(recording->record());
    // A microphone file in another format is no microphone for voice, and the error says so.
    write(path("cd.wav"), wave(input_, 1, 16, 44100));
    useDevice(path("cd.wav"));
    EXPECT_FALSE(recording->record(&error));
    EXPECT_EQ(error.localizedDescription(),
              "The microphone's file " + path("cd.wav") +
                  " is 44100 Hz mono 16-bit PCM; recording needs 8000 Hz mono 16-bit PCM");
    EXPECT_FALSE(recorder("missing/note")->record(&error)) << "no folder for the file";
    EXPECT_EQ(error.localizedDescription(), "The recording file can't be written");
}

TEST_F(AudioStandInTest, UnsupportedSettingsMakeNoRecorder) {
    ns::Error error;
    QVariantMap compressed = voiceSettings();
    compressed[av::kFormatIDKey] = 0x61616320u;  // 'aac '
    EXPECT_FALSE(av::AudioRecorder::create(path("a"), compressed, &error));
    EXPECT_EQ(error.domain(), av::kAudioErrorDomain);
    QVariantMap deep = voiceSettings();
    // Only 16-bit depth is accepted, and a recorder made with the default settings reports 8000
    // Hz, one channel, 16 bits.
    deep[av::kLinearPCMBitDepthKey] = 24;
    EXPECT_FALSE(av::AudioRecorder::create(path("a"), deep));
    EXPECT_EQ(recorder()->format(), (av::AudioFormat{8000, 1, 16}));
}

TEST_F(AudioStandInTest, PlaysIntoTheSpeakerInTimeAndTellsTheEnd) {
    auto events = std::make_shared<PlayerEvents>();
    auto player = av::AudioPlayer::create(path("microphone.wav"));
    ASSERT_TRUE(player);
    player->setDelegate(events);
    // 32000 bytes at 16000 bytes a second is 2.0 s.
    EXPECT_DOUBLE_EQ(player->duration(), 2.0);
    ASSERT_TRUE(player->play());
    clock().advance(700ms);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NEAR(player->currentTime(), 0.7, 1e-9);

    // Stopping keeps the place; playing again goes on from it.
    player->stop();
    clock().advance(5s);
    EXPECT_EQ(events->finished, 0);
    // After the stop, only 0.7 × 16000 = 11200 bytes have reached the speaker, and idle time adds
    // nothing.
    EXPECT_EQ(read(path("speaker.wav")).mid(44), input_.left(0.7 * 16000));
    ASSERT_TRUE(player->play());
    clock().advance(1300ms);
    EXPECT_EQ(events->finished, 1);
    EXPECT_FALSE(player->isPlaying());
    // After resuming, the speaker file holds only the second play's samples, from 0.7 s to the
    // end, as a whole WAV.
    EXPECT_EQ(read(path("speaker.wav")), wave(input_.mid(0.7 * 16000)));
}

TEST_F(AudioStandInTest, CutOrForeignFilesFailAsTheyShould) {
    // Samples that end before the header says: played, then a decode error instead of the end.
    write(path("cut.wav"), wave(input_.left(1600), 1, 16, 8000, input_.size()));
    auto events = std::make_shared<PlayerEvents>();
    auto player = av::AudioPlayer::create(path("cut.wav"));
    ASSERT_TRUE(player);
    player->setDelegate(events);
    player->play();
    clock().advance(1s);
    EXPECT_EQ(events->finished, 0);
    ASSERT_EQ(events->decodeErrors.size(), 1u);
    EXPECT_EQ(events->decodeErrors[0].code(), av::kAudioErrorDecodeFailed);

    ns::Error error;
    // Raw samples with no WAV header are refused when the player is created, not at play time.
    write(path("noise.bin"), input_);
    EXPECT_FALSE(av::AudioPlayer::create(path("noise.bin"), &error));
    EXPECT_EQ(error.code(), av::kAudioErrorFileFormatNotRecognized);
    EXPECT_FALSE(av::AudioPlayer::create(path("missing.wav")));

    // A player let go while playing stops and tells nobody.
    auto dropped = av::AudioPlayer::create(path("microphone.wav"));
    dropped->setDelegate(events);
    dropped->play();
    clock().advance(100ms);
    // Dropping the last reference stops playback. Only the 100 ms played so far, 1600 bytes, reach
    // the speaker, and no finish is reported.
    dropped.reset();
    clock().advance(3s);
    EXPECT_EQ(events->finished, 0);
    EXPECT_EQ(read(path("speaker.wav")).size(), 44 + 1600);
}

}  // namespace
