// SDL_mixer audio under SDL's disk driver: what the backend plays is really mixed and written to
// the driver's file, which the tests read back.

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/backends/sdl/sdl_audio.h"
#include "window_fixture.h"

namespace {

using namespace windowtest;

// Samples are interleaved: each frame's value is pushed once per channel, so every channel carries
// the same wave. The frame count is truncated, so 0.25 s at 22050 Hz gives 5512 frames, and an
// amplitude of 0.5 peaks near 16383. Keep the amplitude within 1, or the value no longer fits 16
// bits.
std::shared_ptr<vl::AudioClip> sine(int rate, int channels, float seconds, float hz, float amplitude) {
    auto clip = std::make_shared<vl::AudioClip>();
    clip->name = "sine";
    clip->sampleRate = rate;
    clip->channels = channels;
    const int frames = static_cast<int>(seconds * static_cast<float>(rate));
    for (int i = 0; i < frames; ++i) {
        const float v = amplitude * std::sin(2 * 3.14159265f * hz * static_cast<float>(i) / static_cast<float>(rate));
        for (int c = 0; c < channels; ++c) clip->samples.push_back(static_cast<int16_t>(v * 32767));
    }
    return clip;
}

// Sleeps on the wall clock, because mixing goes on outside the engine's frames and running more
// frames would not move it forward.
void pumpRealTime(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Waits (up to a generous limit, for loaded machines) until the voice has been mixed to its end,
// then a little longer so the driver writes the last buffer out.
bool waitUntilSilent(const vl::desktop::SdlAudio& audio, uint64_t voice) {
    // 500 polls of 10 ms allow at least 5 s. Running out of polls is not an error here; the final
    // sounding() check then makes the function return false.
    for (int i = 0; i < 500 && audio.sounding(voice); ++i) pumpRealTime(0.01);
    pumpRealTime(0.15);
    return !audio.sounding(voice);
}

// The left channel of what the disk driver wrote (signed 16-bit, interleaved).
struct Recording {
    std::vector<int16_t> left;
    int frequency = 0;

    // The bytes are taken as samples from the very first one, so channel count and frequency must
    // come from the device format, saved while the device was open. Read only after the device is
    // closed, or the end of the file may be absent.
    static Recording read(const std::string& path, const vl::desktop::AudioDeviceFormat& device) {
        Recording r;
        r.frequency = device.frequency;
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator keep this line from being parsed as a
        // function declaration.
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t frameBytes = static_cast<size_t>(device.channels) * 2;
        // Steps by whole frames and drops an incomplete one at the end. With two channels a frame
        // is 4 bytes: the first 2 are kept as the left sample and the other 2 skipped. An
        // unreadable file gives no bytes, so the recording is simply empty.
        for (size_t i = 0; i + frameBytes <= bytes.size(); i += frameBytes) {
            int16_t s;
            std::memcpy(&s, &bytes[i], 2);
            r.left.push_back(s);
        }
        return r;
    }
    // First and last frame louder than the threshold; -1 when none.
    std::pair<long, long> loudSpan(int threshold) const {
        // -1 marks "no loud frame yet", so only the first hit sets `first` while each later hit
        // moves `last`. Callers check for -1 before using the span as indices.
        long first = -1, last = -1;
        for (size_t i = 0; i < left.size(); ++i)
            if (std::abs(left[i]) > threshold) {
                if (first < 0) first = static_cast<long>(i);
                last = static_cast<long>(i);
            }
        return {first, last};
    }
    int peak() const {
        int p = 0;
        // Widened to int first, so -32768 gives 32768, which would not fit in int16_t.
        for (int16_t s : left) p = std::max(p, std::abs(static_cast<int>(s)));
        return p;
    }
    // Compares each frame with the one before it, so `from` must be at least 0 and `to` below the
    // size. Zero counts as positive: the run -5, 0, 5 is one crossing, not two.
    int zeroCrossings(long from, long to) const {
        int n = 0;
        for (long i = from + 1; i <= to; ++i)
            if ((left[static_cast<size_t>(i - 1)] < 0) != (left[static_cast<size_t>(i)] < 0)) ++n;
        return n;
    }
};

class SdlAudioTest : public ::testing::Test {
protected:
    // The variables must be set before a test constructs SdlAudio, since SDL picks the driver and
    // the file when audio is opened. Naming the file after the test keeps recordings apart, and
    // removing an old one stops a test from passing on stale data.
    void SetUp() override {
        path = tempPath(std::string("audio_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw");
        std::remove(path.c_str());
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
        log.setStderr(false);
    }
    std::string path;
    vl::Log log;
};

TEST_F(SdlAudioTest, AClipAtAnotherRateAndChannelCountIsConvertedToTheDevice) {
    vl::desktop::AudioDeviceFormat device;
    {
        vl::desktop::SdlAudio audio(log);
        ASSERT_TRUE(audio.ok());
        // Copied out because the audio object is gone by the time the recording is read.
        device = audio.device();
        ASSERT_EQ(device.bitsPerSample, 16);
        ASSERT_TRUE(device.isSigned);
        // Mono at half the device's rate: played raw it would last a quarter as long.
        const auto clip = sine(22050, 1, 0.25f, 440, 0.5f);
        audio.play(1, *clip, 1.0f, false);
        EXPECT_TRUE(audio.sounding(1));
        EXPECT_TRUE(waitUntilSilent(audio, 1)) << "a one-shot ends by itself";
    }  // closing the device flushes the file
    const Recording rec = Recording::read(path, device);
    // The wave peaks near 16383, so a threshold of 2000 is passed within a few frames of either
    // end and the span is close to the clip's true length.
    const auto [first, last] = rec.loudSpan(2000);
    ASSERT_GE(first, 0) << "nothing was written";
    const double seconds = static_cast<double>(last - first) / device.frequency;
    EXPECT_NEAR(seconds, 0.25, 0.02);
    // 440 Hz crosses zero 880 times a second.
    EXPECT_NEAR(rec.zeroCrossings(first, last), 220, 10);
    EXPECT_NEAR(rec.peak(), 0.5 * 32767, 0.06 * 32767);
}

TEST_F(SdlAudioTest, VolumeScalesAndStopSilencesALoopingVoice) {
    vl::desktop::AudioDeviceFormat device;
    const auto clip = sine(44100, 2, 0.1f, 300, 0.8f);
    {
        vl::desktop::SdlAudio audio(log);
        ASSERT_TRUE(audio.ok());
        device = audio.device();
        audio.play(42, *clip, 0.25f, true);
        // 0.35 s is three and a half lengths of the 0.1 s clip, so a voice still sounding here can
        // only be looping.
        pumpRealTime(0.35);
        EXPECT_TRUE(audio.sounding(42)) << "still looping after more than three clip lengths";
        audio.stop(42);
        EXPECT_FALSE(audio.sounding(42));
        // Leaves time for silence to be written after the stop; the tail check below needs it.
        pumpRealTime(0.5);
        // Stopping ends the voice but leaves its clip in the cache.
        EXPECT_EQ(audio.cachedClips(), 1u);
    }
    const Recording rec = Recording::read(path, device);
    // The expected peak is 0.25 * 0.8 * 32767, about 6553, so the threshold is lower than in the
    // test above.
    const auto [first, last] = rec.loudSpan(1000);
    ASSERT_GE(first, 0);
    EXPECT_GT(static_cast<double>(last - first) / device.frequency, 0.2) << "the loop went on past one clip";
    EXPECT_NEAR(rec.peak(), 0.25 * 0.8 * 32767, 0.05 * 32767) << "a quarter volume";
    // The last 0.1 s of the file, 4410 frames at 44100 Hz, must hold nothing loud.
    const long tail = static_cast<long>(rec.left.size()) - static_cast<long>(0.1 * device.frequency);
    EXPECT_LT(last, tail) << "silent after stop";
}

TEST_F(SdlAudioTest, TheEnginesAudioSourcesSoundThroughTheBackend) {
    vl::desktop::AudioDeviceFormat device;
    {
        vl::Engine engine{support::quietOptions(1)};
        auto backend = vl::desktop::makeSdlAudio(engine.log());
        ASSERT_TRUE(backend->ok());
        device = backend->device();
        engine.audio().setBackend(std::move(backend));
        vl::GameObject* go = engine.createObject("Speaker");
        auto* source = go->addComponent<vl::AudioSource>();
        source->playOneShot(sine(44100, 1, 0.2f, 500, 0.5f));
        engine.frame(1.0f / 60);
        const auto* sdl = dynamic_cast<const vl::desktop::SdlAudio*>(engine.audio().backend());
        ASSERT_NE(sdl, nullptr);
        EXPECT_TRUE(sdl->sounding(0)) << "the one-shot reached the device";
        EXPECT_TRUE(waitUntilSilent(*sdl, 0));
        engine.audio().setBackend(nullptr);
    }
    const Recording rec = Recording::read(path, device);
    EXPECT_GT(rec.peak(), 10000);
}

TEST_F(SdlAudioTest, BadClipsAndAMissingDeviceAreOneLogLineEach) {
    {
        vl::desktop::SdlAudio audio(log);
        ASSERT_TRUE(audio.ok());
        vl::AudioClip bad;
        bad.name = "bad";
        // Zero channels with samples present: the clip must be refused for its format, not for
        // being empty. The second clip is the opposite case, with no samples at all.
        bad.channels = 0;
        bad.samples = {1, 2, 3};
        audio.play(1, bad, 1, false);
        EXPECT_FALSE(audio.sounding(1));
        EXPECT_TRUE(log.contains("audio: clip 'bad' has 0 channels at 44100 Hz; not played"));
        vl::AudioClip empty;
        audio.play(2, empty, 1, false);
        EXPECT_FALSE(audio.sounding(2));
    }
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // Taken after the bad clip's message, so the difference counts only what the failed opening
    // logs.
    const size_t before = log.lines().size();
    vl::desktop::SdlAudio silent(log);
    EXPECT_FALSE(silent.ok());
    EXPECT_EQ(log.lines().size(), before + 1);
    const auto clip = sine(44100, 1, 0.1f, 440, 0.5f);
    // Without a device, play and stop must be harmless calls and no voice may be reported as
    // sounding.
    silent.play(1, *clip, 1, false);
    silent.stop(1);
    EXPECT_FALSE(silent.sounding(1));
    // The environment belongs to the whole process, so the failing driver name must not stay
    // behind.
    setenv("SDL_AUDIODRIVER", "disk", 1);
}

}  // namespace
