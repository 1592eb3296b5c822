// The test ALSA devices through libasound itself: pacing, exact recording, faults,
// pause, underrun, the mixer state and the plain file device.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "kavo_alsa_test.h"
#include "kavo_test_support.h"

using namespace std::chrono_literals;
using kavo_alsa_test::readEvents;
using kavo_test::TempDir;

namespace {

// Google Test builds a new fixture for each test, so every test has its own folder, configuration,
// recording and logs. Tests that close the device themselves set pcm back to null, because
// TearDown() closes whatever is left there.
class AlsaTestDevices : public ::testing::Test {
protected:
    void SetUp() override {
        kavo_alsa_test::Config cfg;
        cfg.pcms.push_back({"kt_out", dir.file("out.wav"), dir.file("events.log"), dir.file("faults")});
        // Each control lists its name, number of values, lowest and highest value, and starting
        // value. channel0_vol thus has two values from 0 to 255, and an untouched "main out gain"
        // stays at 100.
        cfg.ctls.push_back({"kt_ui",
                            dir.file("ui.state"),
                            dir.file("ui.log"),
                            {{"channel0_vol", 2, 0, 255, 255}, {"main out gain", 1, 0, 100, 100}}});
        cfg.files.push_back({"kt_file", dir.file("file.wav")});
        std::string env = kavo_alsa_test::writeConfig(dir.file("asound.conf"), cfg);
        ASSERT_FALSE(env.empty());
        // writeConfig() returns NAME=value, so the path is what follows the first equals sign. It
        // has to be set before the first open, when libasound loads its configuration.
        setenv("ALSA_CONFIG_PATH", env.substr(env.find('=') + 1).c_str(), 1);
    }
    void TearDown() override {
        if (pcm) snd_pcm_close(pcm);
        // libasound caches the configuration for the whole process. Freeing it makes the next test
        // load the file in its own folder.
        snd_config_update_free_global();
    }

    int open(const char* name = "kt_out", snd_pcm_access_t access = SND_PCM_ACCESS_RW_INTERLEAVED,
             unsigned latencyUs = 64000) {
        // When the open itself fails pcm is null; when only the parameters are refused it stays
        // open and the caller or TearDown() has to close it. InjectedFault tells the two cases
        // apart this way.
        int err = snd_pcm_open(&pcm, name, SND_PCM_STREAM_PLAYBACK, 0);
        if (err < 0) {
            pcm = nullptr;
            return err;
        }
        // Two channels at 48000 Hz, with resampling allowed. The default latency of 64000 us is
        // 3072 frames.
        return snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, access, 2, 48000, 1, latencyUs);
    }
    // A stereo ramp that never repeats within a test, so any lost or doubled frame shows.
    static std::vector<int16_t> signal(size_t frames, size_t from = 0) {
        std::vector<int16_t> s(frames * 2);
        for (size_t i = 0; i < frames; i++) {
            // Left rises and right is its negative: with from = 4800 the first frame is 4800,
            // -4800. The modulus keeps values within 16 bits and lets a ramp run 30000 frames
            // before it repeats, more than the longest signal used here.
            s[2 * i] = (int16_t)((from + i) % 30000);
            s[2 * i + 1] = (int16_t)(-(int)((from + i) % 30000));
        }
        return s;
    }
    // A single attempt that returns the frames accepted or the negative error, for tests that want
    // to see the error itself.
    snd_pcm_sframes_t write(const std::vector<int16_t>& s) { return snd_pcm_writei(pcm, s.data(), s.size() / 2); }
    // Writes everything, recovering from underruns as a player does: a loaded machine may
    // starve the device between two writes, and the record must still be exact.
    bool writeAll(const std::vector<int16_t>& s, bool mmap = false) {
        size_t done = 0, frames = s.size() / 2;
        while (done < frames) {
            // done counts frames while the data pointer counts samples, hence the factor 2 for
            // stereo.
            snd_pcm_sframes_t n = mmap ? snd_pcm_mmap_writei(pcm, s.data() + 2 * done, frames - done)
                                       : snd_pcm_writei(pcm, s.data() + 2 * done, frames - done);
            // After a successful recovery the loop retries with done unchanged, so the refused
            // frames are sent again and none are skipped. Other errors end the write.
            if (n == -EPIPE && snd_pcm_recover(pcm, (int)n, 1) == 0) continue;
            if (n < 0) return false;
            done += (size_t)n;
        }
        return true;
    }
    bool hasEvent(const std::string& what) {
        for (const auto& e : readEvents(dir.file("events.log")))
            if (e.what == what) return true;
        return false;
    }

    TempDir dir{"alsa_test"};
    snd_pcm_t* pcm = nullptr;
};

class PacedPlayback : public AlsaTestDevices, public ::testing::WithParamInterface<snd_pcm_access_t> {};

TEST_P(PacedPlayback, PlaysAtRealTimeAndRecordsExactlyWhatItGot) {
    const bool mmap = GetParam() == SND_PCM_ACCESS_MMAP_INTERLEAVED;
    ASSERT_EQ(0, open("kt_out", GetParam()));
    // Started after the open, so only playback is timed. 24000 frames at 48000 Hz last 500 ms, and
    // the limit of 450 ms leaves some tolerance.
    auto start = std::chrono::steady_clock::now();
    auto s = signal(24000);  // 0.5 s
    ASSERT_TRUE(writeAll(s, mmap));
    ASSERT_EQ(0, snd_pcm_drain(pcm));
    // the device lets drain return only after the audio has been played
    EXPECT_GE(std::chrono::steady_clock::now() - start, 450ms);
    // Closed before the files are read, as the "close" event checked below is logged only then.
    snd_pcm_close(pcm);
    pcm = nullptr;

    auto wav = kavo_alsa_test::readWav(dir.file("out.wav"));
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(48000u, wav.rate);
    EXPECT_EQ(2u, wav.channels);
    EXPECT_EQ(s, wav.samples);
    auto events = readEvents(dir.file("events.log"));
    // Stops the test if events are missing, since the checks below index into the list.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ("open", events.front().what);
    EXPECT_NE(std::string::npos, events[1].line.find(mmap ? "access=MMAP_INTERLEAVED" : "access=RW_INTERLEAVED"));
    EXPECT_EQ("close", events.back().what);
    EXPECT_EQ(24000u, events.back().frame);
}

INSTANTIATE_TEST_SUITE_P(Access, PacedPlayback,
                         ::testing::Values(SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_ACCESS_MMAP_INTERLEAVED));

TEST_F(AlsaTestDevices, LaterOpensAppendToTheRecordWhileTheFormatStays) {
    for (int burst = 0; burst < 2; burst++) {
        ASSERT_EQ(0, open());
        // The first burst carries frames 0 to 4799, the second 4800 to 9599. Joined without a gap
        // they equal signal(9600).
        ASSERT_TRUE(writeAll(signal(4800, burst * 4800)));
        ASSERT_EQ(0, snd_pcm_drain(pcm));
        snd_pcm_close(pcm);
        pcm = nullptr;
    }
    EXPECT_EQ(signal(9600), kavo_alsa_test::readWav(dir.file("out.wav")).samples);
}

// One rule for the fault file and the exact results it must cause. writeResult is looked at only
// when openResult is 0.
struct Fault {
    const char* rule;
    int openResult;   // from snd_pcm_open + snd_pcm_set_params
    int writeResult;  // of the first write after opening
};

class InjectedFault : public AlsaTestDevices, public ::testing::WithParamInterface<Fault> {};

TEST_P(InjectedFault, FailsOnceAsToldThenWorks) {
    // Written before the open, because some of the rules strike during it.
    ASSERT_TRUE(kavo_test::writeFile(dir.file("faults"), std::string(GetParam().rule) + "\n"));
    int err = open();
    EXPECT_EQ(GetParam().openResult, err);
    if (err == 0) {
        EXPECT_EQ(GetParam().writeResult, write(signal(1000)));
        // Only the underrun changes the state of the stream and needs a recovery. After EAGAIN or
        // EIO the next write has to work without one.
        if (GetParam().writeResult == -EPIPE) {
            EXPECT_EQ(SND_PCM_STATE_XRUN, snd_pcm_state(pcm));
            ASSERT_EQ(0, snd_pcm_recover(pcm, -EPIPE, 1));
        }
        // the rule fired once; the same frames now go through
        EXPECT_EQ(1000, write(signal(1000)));
        ASSERT_EQ(0, snd_pcm_drain(pcm));
        EXPECT_EQ(signal(1000), kavo_alsa_test::readWav(dir.file("out.wav")).samples);
    } else if (pcm) {
        // Reached for "hw_params EINVAL", where the device was opened but its parameters were
        // refused. For "open ENODEV" pcm is null and this branch is skipped.
        snd_pcm_close(pcm);
        pcm = nullptr;
        EXPECT_EQ(0, open());  // consumed: the next open works
    }
    // A rule that has fired is removed from the file, which leaves it empty.
    EXPECT_EQ("", kavo_test::readFile(dir.file("faults")));
    EXPECT_TRUE(hasEvent("fault"));
}

INSTANTIATE_TEST_SUITE_P(Rules, InjectedFault,
                         ::testing::Values(Fault{"open ENODEV", -ENODEV, 0}, Fault{"hw_params EINVAL", -EINVAL, 0},
                                           Fault{"write EPIPE", 0, -EPIPE}, Fault{"write EAGAIN", 0, -EAGAIN},
                                           Fault{"write EIO", 0, -EIO}, Fault{"write -5", 0, -EIO}),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             // Test names may hold only letters, digits and underscores, and have
                             // to be unique. "write EPIPE" becomes write_EPIPE and "write -5"
                             // becomes write__5.
                             std::string name;
                             for (const char* c = info.param.rule; *c; c++)
                                 name += isalnum((unsigned char)*c) ? *c : '_';
                             return name;
                         });

TEST_F(AlsaTestDevices, PassCountLetsEarlierWritesThrough) {
    ASSERT_TRUE(kavo_test::writeFile(dir.file("faults"), "write EIO 2\n"));
    ASSERT_EQ(0, open());
    // The count of 2 lets two writes pass, the third fails, and the fourth sends the same frames
    // again successfully.
    EXPECT_EQ(100, write(signal(100)));
    EXPECT_EQ(100, write(signal(100, 100)));
    EXPECT_EQ(-EIO, write(signal(100, 200)));
    EXPECT_EQ(100, write(signal(100, 200)));
}

TEST_F(AlsaTestDevices, PauseHoldsThePositionAndKeepsTheQueuedAudio) {
    // a 200 ms buffer: still well filled when the test pauses it
    ASSERT_EQ(0, open("kt_out", SND_PCM_ACCESS_RW_INTERLEAVED, 200000));
    snd_pcm_hw_params_t* hw;
    // Allocated on the stack, so there is nothing to free.
    snd_pcm_hw_params_alloca(&hw);
    ASSERT_EQ(0, snd_pcm_hw_params_current(pcm, hw));
    EXPECT_TRUE(snd_pcm_hw_params_can_pause(hw));
    // 19200 frames last 400 ms, twice the requested buffer. writeAll() can return only once about
    // half has been played, which leaves a good part queued for the pause.
    auto s = signal(19200);
    ASSERT_TRUE(writeAll(s));  // more than the buffer: it is running now
    ASSERT_EQ(0, snd_pcm_pause(pcm, 1));
    snd_pcm_sframes_t d1 = 0, d2 = 0;
    ASSERT_EQ(0, snd_pcm_delay(pcm, &d1));
    std::this_thread::sleep_for(50ms);  // a paused card must not move, however long
    ASSERT_EQ(0, snd_pcm_delay(pcm, &d2));
    EXPECT_EQ(d1, d2);
    EXPECT_GT(d1, 0);
    // The pause has to be lifted before the drain, which waits for the queued audio to play.
    ASSERT_EQ(0, snd_pcm_pause(pcm, 0));
    ASSERT_EQ(0, snd_pcm_drain(pcm));
    EXPECT_EQ(s, kavo_alsa_test::readWav(dir.file("out.wav")).samples);
    EXPECT_TRUE(hasEvent("pause"));
    EXPECT_TRUE(hasEvent("resume"));
}

TEST_F(AlsaTestDevices, RunningDryIsAnUnderrun) {
    ASSERT_EQ(0, open());
    // 480 frames are 10 ms, too little to fill the buffer and start playback automatically, so the
    // test starts it by hand.
    ASSERT_EQ(480, write(signal(480)));
    ASSERT_EQ(0, snd_pcm_start(pcm));
    // Each poll makes libasound update the playback position, and -EPIPE appears once the queue
    // has run out.
    EXPECT_TRUE(kavo_test::waitFor([&] { return snd_pcm_avail_update(pcm) == -EPIPE; }, 5s));
    EXPECT_EQ(SND_PCM_STATE_XRUN, snd_pcm_state(pcm));
    // Without a recovery the stream stays in the underrun state and refuses further audio.
    EXPECT_EQ(-EPIPE, write(signal(480)));
    EXPECT_TRUE(hasEvent("xrun"));
}

TEST_F(AlsaTestDevices, MixerKeepsAndLogsEveryWrite) {
    // Opens the mixer anew for each call, so a value seen later must have been stored outside the
    // handle. ALSA answers 1 for a change, 0 for no change and a negative error; -1000 marks a
    // failed open or load, and -1001 a missing control.
    auto setVolume = [](long left, long right) {
        snd_hctl_t* hctl = nullptr;
        if (snd_hctl_open(&hctl, "kt_ui", 0) < 0 || snd_hctl_load(hctl) < 0) return -1000;
        snd_ctl_elem_id_t* id;
        snd_ctl_elem_id_alloca(&id);
        snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
        snd_ctl_elem_id_set_name(id, "channel0_vol");
        snd_hctl_elem_t* elem = snd_hctl_find_elem(hctl, id);
        int err = -1001;
        if (elem) {
            snd_ctl_elem_value_t* value;
            snd_ctl_elem_value_alloca(&value);
            snd_ctl_elem_value_set_id(value, id);
            snd_ctl_elem_value_set_integer(value, 0, left);
            snd_ctl_elem_value_set_integer(value, 1, right);
            err = snd_hctl_elem_write(elem, value);
        }
        snd_hctl_close(hctl);
        return err;
    };
    EXPECT_EQ(1, setVolume(224, 200));
    EXPECT_EQ(0, setVolume(224, 200));  // unchanged: a new open sees the stored value
    EXPECT_LT(setVolume(300, 0), 0);    // out of range
    auto writes = kavo_alsa_test::readMixerLog(dir.file("ui.log"), "channel0_vol");
    // The repeated write is logged although it changed nothing, while the value out of range
    // leaves no entry.
    EXPECT_EQ((std::vector<std::vector<long>>{{224, 200}, {224, 200}}), writes);
    EXPECT_NE(std::string::npos, kavo_test::readFile(dir.file("ui.state")).find("channel0_vol=224,200\n"));
    // This control was not written, so the state file shows its starting value.
    EXPECT_NE(std::string::npos, kavo_test::readFile(dir.file("ui.state")).find("main out gain=100\n"));
}

TEST_F(AlsaTestDevices, FileDeviceWritesAWav) {
    ASSERT_EQ(0, open("kt_file"));
    auto s = signal(4800);
    ASSERT_TRUE(writeAll(s));
    ASSERT_EQ(0, snd_pcm_drain(pcm));
    // Closed before reading, so the device has finished with the file.
    snd_pcm_close(pcm);
    pcm = nullptr;
    auto wav = kavo_alsa_test::readWav(dir.file("file.wav"));
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(s, wav.samples);
}

}  // namespace
