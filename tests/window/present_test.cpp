// Frames presented from the window's own thread (software GL on X11) reach the window as drawn,
// in order, and after a resize; and a frame drawn into the window's own targets looks as one drawn
// through the driver. Each test starts an X server of its own (Xvfb), as the window needs one, and
// runs its window in a child process: SDL's X11 video leaves allocations of its own (and of the
// D-Bus library) at exit, which the leak checker of the sanitizer build would report.

#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "content/scenes.h"
#include "window_fixture.h"

extern char** environ;

namespace {

using namespace windowtest;

// An Xvfb on the first free display, gone with the object.
class XServer {
public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "640x400x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // Xvfb writes its display number once it takes connections.
        std::string number;
        char c = 0;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

class PresentTest : public WindowTest {
protected:
    void SetUp() override {
        if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "SDL video already started with another driver";
        if (server.display().empty()) GTEST_SKIP() << "no Xvfb to start";
        setenv("DISPLAY", server.display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        useHeadlessDrivers();
    }

    // The window and SDL's connection go before the server does.
    void TearDown() override {
        engine.renderer().setBackend(nullptr);
        window.close();
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    bool open(bool presentThread, int width = kWidth, int height = kHeight) {
        vl::desktop::WindowOptions o;
        o.width = width;
        o.height = height;
        o.presentThread = presentThread ? vl::desktop::WindowOptions::PresentThread::Always
                                        : vl::desktop::WindowOptions::PresentThread::Never;
        if (!window.open(o)) return false;
        auto r = vl::gl::makeGlRenderer(window, engine.log(), true, true);
        renderer = r.get();
        engine.renderer().setBackend(std::move(r));
        return renderer->ok();
    }

    // Runs body in a child process, which ends without the exit-time checks; the test fails when
    // the child's assertions did (their messages are printed by the child).
    template <class Body>
    void inChild(Body body) {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            body();
            std::fflush(nullptr);
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        ASSERT_GT(child, 0) << "cannot fork";
        int status = -1;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the window's side failed (above)";
    }

    XServer server;
};

// Frames of a race, each read back before it is presented, are what the window then shows, byte
// for byte: the frame just presented, not the one before it.
TEST_F(PresentTest, TheWindowShowsEachFrameAsDrawn) {
    inChild([&] {
        ASSERT_TRUE(open(true));
        ASSERT_TRUE(window.presentsFromThread()) << window.contextDescription();
        vorland::registerGameScenes(engine);
        ASSERT_TRUE(engine.loadScene("highWayGameplay"));
        std::vector<uint8_t> previous;
        for (int i = 0; i < 40; ++i) {
            frame();
            if (i % 10 != 9) {
                window.present();
                continue;
            }
            window.present();
            std::vector<uint8_t> shown;
            int w = 0, h = 0;
            ASSERT_TRUE(window.readShownFrame(shown, w, h));
            ASSERT_EQ(w, window.drawableWidth());
            ASSERT_EQ(h, window.drawableHeight());
            EXPECT_TRUE(shown == pixels) << "frame " << i << " is not what the window shows";
            EXPECT_FALSE(shown == previous) << "the window still shows an earlier frame";
            previous = pixels;
        }
    });
}

// After the window is made larger the targets follow it: the bigger frame reaches the window.
TEST_F(PresentTest, AResizedWindowShowsFramesOfItsNewSize) {
    inChild([&] {
        ASSERT_TRUE(open(true));
        ASSERT_TRUE(window.presentsFromThread());
        vorland::registerGameScenes(engine);
        ASSERT_TRUE(engine.loadScene("highWayGameplay"));
        frame();
        window.present();
        vl::desktop::SyntheticEvent resize;
        resize.type = vl::desktop::SyntheticEvent::Type::Resized;
        resize.width = 480;
        resize.height = 270;
        window.pushEvent(resize);
        for (int i = 0; i < 20 && window.drawableWidth() != 480; ++i) {
            SDL_Delay(10);
            frame();
            window.present();
        }
        ASSERT_EQ(window.drawableWidth(), 480);
        ASSERT_EQ(window.drawableHeight(), 270);
        frame();
        ASSERT_EQ(pixels.size(), size_t{480} * 270 * 4);
        window.present();
        std::vector<uint8_t> shown;
        int w = 0, h = 0;
        ASSERT_TRUE(window.readShownFrame(shown, w, h));
        EXPECT_EQ(w, 480);
        EXPECT_EQ(h, 270);
        EXPECT_TRUE(shown == pixels);
    });
}

// By default the window presents through the driver while frames keep to the paced rate, and
// moves presenting to its thread (one log line) once a quarter of a second's frames come late.
TEST_F(PresentTest, ThePresentThreadStartsOnceFramesFallBehind) {
    inChild([&] {
        // 20 frames a second: a busy machine does not make a frame 12.5 ms late by itself.
        vl::desktop::WindowOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.maxFps = 20;
        ASSERT_TRUE(window.open(o));
        auto presented = [&] {
            window.pumpEvents(engine, 1.0f / 20);
            window.present();
        };
        for (int i = 0; i < 40; ++i) {  // on time: the wait sleeps to each frame's due time
            window.waitForNextFrame();
            presented();
        }
        EXPECT_FALSE(window.presentsFromThread()) << "frames kept time";
        int late = 0;
        while (!window.presentsFromThread() && late < 40) {
            SDL_Delay(80);  // a frame of 80 ms against a period of 50
            window.waitForNextFrame();
            presented();
            ++late;
        }
        EXPECT_TRUE(window.presentsFromThread());
        // Not at the first late frame, and within about a second of them (a machine's hiccup in
        // the frames before may have counted as late too).
        EXPECT_GE(late, 3);
        EXPECT_LE(late, 12);
        EXPECT_EQ(engine.log().count("window: frames fall behind; presenting them from a thread of their own"), 1u);
    });
}

// The same race frame drawn into the window's own targets and through the driver's back buffer
// is the same picture (the targets are stored top row first; what is drawn does not change).
TEST_F(PresentTest, AFrameLooksTheSameEitherWayItIsPresented) {
    inChild([&] {
        std::vector<uint8_t> frames[2];
        for (bool thread : {false, true}) {
            SCOPED_TRACE(thread ? "present thread" : "driver");
            vl::Engine fresh(support::quietOptions(1));
            vl::desktop::DesktopWindow w(fresh.log());
            vl::desktop::WindowOptions o;
            o.width = kWidth;
            o.height = kHeight;
            o.presentThread = thread ? vl::desktop::WindowOptions::PresentThread::Always
                                     : vl::desktop::WindowOptions::PresentThread::Never;
            ASSERT_TRUE(w.open(o));
            EXPECT_EQ(w.presentsFromThread(), thread);
            fresh.renderer().setBackend(vl::gl::makeGlRenderer(w, fresh.log(), true, true));
            vorland::registerGameScenes(fresh);
            ASSERT_TRUE(fresh.loadScene("highWayGameplay"));
            for (int i = 0; i < 30; ++i) {
                w.pumpEvents(fresh, 1.0f / 60);
                fresh.frame(1.0f / 60);
                w.present();
            }
            w.pumpEvents(fresh, 1.0f / 60);
            fresh.frame(1.0f / 60);
            ASSERT_TRUE(w.readFrame(frames[thread ? 1 : 0]));
            fresh.shutdown();
            fresh.renderer().setBackend(nullptr);
            w.close();
        }
        ASSERT_EQ(frames[0].size(), frames[1].size());
        EXPECT_TRUE(frames[0] == frames[1]);
    });
}

}  // namespace
