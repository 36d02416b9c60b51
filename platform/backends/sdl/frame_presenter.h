// Presents a window's frames from a thread of its own, so that on software GL the main thread
// builds and submits frame n+1 while the rasteriser is still drawing frame n.
//
// Why: a software driver's buffer swap waits for every command issued on its context and then
// copies the picture to the window; with one context the main thread sits in the swap while the
// rasteriser threads work, and the rasteriser sits idle while the main thread builds the next
// frame. Here the game draws into one of two colour targets of its own context (with one depth
// buffer, which the rasteriser uses one frame after the other anyway); present() hands the target
// and a fence to the present thread, whose second context (sharing the targets) waits for the
// fence and reads the target straight into an X image in memory shared with the X server, which
// it then puts on the window, while the main thread goes on with the other target. The main
// thread never gets more than one frame ahead of the picture on screen: before it draws into a
// target again, the frame read from it is on the window.
//
// Why not a GL copy onto the window and a swap: the window is sRGB-capable and the targets cannot
// be of its exact format, so the driver copies by drawing a textured rectangle, which costs about
// half a frame; reading the target back is a plain memory copy. The targets are stored top row
// first (GL_MESA_framebuffer_flip_y; what the game draws and reads back is unchanged), the order
// of an X image, so no rows are turned.
//
// Only for software GL on X11, with a 24-bit true-colour window and no multisampling: a GPU driver
// overlaps by itself. start() returns false with one log line (the window then presents through
// the driver) when the extension, the display, the second context or the targets are missing.
// There is no vsync on this path: the game's own pacing times the frames.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vl {
class Log;
}

namespace vl::desktop {

class FramePresenter {
public:
    // window is the SDL_Window; its GL context (the game's) must be current on this thread.
    FramePresenter(void* window, Log& log);
    ~FramePresenter();
    FramePresenter(const FramePresenter&) = delete;
    FramePresenter& operator=(const FramePresenter&) = delete;

    // Makes the second context and the targets at width x height, starts the thread and binds
    // the first target for drawing.
    bool start(int width, int height);
    // Waits for the last frame to be shown, stops the thread and frees its context and the
    // targets (the game's context must be current). Safe to call twice.
    void stop();
    bool running() const;

    // Sizes the targets to the drawable (waits for the picture on screen first when they change).
    void resize(int width, int height);
    // Hands the frame drawn since the last present to the present thread and binds the other
    // target for the next one, once the frame before is on the window.
    void present();
    // The framebuffer the game draws into now (a GL framebuffer name), for reading the frame back.
    unsigned drawFramebuffer() const;

    // What the window shows, read back from the X server once the last frame is on it
    // (bottom-up RGBA rows; for tests). False when nothing was shown yet.
    bool readShown(std::vector<uint8_t>& rgba, int& width, int& height);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vl::desktop
