#include "platform/backends/sdl/frame_presenter.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <epoxy/gl.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/base/log.h"

namespace vl::desktop {

namespace {

constexpr GLuint64 kFenceWaitNanoseconds = 1'000'000'000;

struct Target {
    GLuint framebuffer = 0;
    GLuint colour = 0;
};

// Set around XShmAttach only: a server that cannot share memory with us (a remote display)
// refuses with an error that would otherwise end the process.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// The window's picture on the X server's side: an image in memory shared with the server where it
// can have it (the server then copies straight from it), else one sent over the connection.
class WindowPicture {
public:
    ~WindowPicture() { close(); }

    // Opens a connection of the present thread's own to the window's display.
    bool open(const char* displayName, ::Window window) {
        display_ = XOpenDisplay(displayName);
        if (!display_) return false;
        window_ = window;
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display_, window_, &attributes) || !attributes.visual) return false;
        visual_ = attributes.visual;
        depth_ = attributes.depth;
        // Pixels are written as B, G, R, X bytes: a 24-bit true-colour visual of that order only.
        if (depth_ != 24 || visual_->red_mask != 0xff0000 || visual_->green_mask != 0xff00 ||
            visual_->blue_mask != 0xff)
            return false;
        gc_ = XCreateGC(display_, window_, 0, nullptr);
        // Shared memory only with a server on this machine, as SDL's own window pictures do.
        const char* name = DisplayString(display_);
        canShare_ = XShmQueryExtension(display_) && name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
        return gc_ != nullptr;
    }

    // An image of width x height; false when none can be had.
    bool resize(int width, int height) {
        freeImage();
        if (canShare_) {
            image_ = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &shm_,
                                     static_cast<unsigned>(width), static_cast<unsigned>(height));
            if (image_ && attachShared(static_cast<size_t>(image_->bytes_per_line) * static_cast<size_t>(height))) {
                shared_ = true;
            } else {
                if (image_) XDestroyImage(image_);
                image_ = nullptr;
                canShare_ = false;
            }
        }
        if (!image_) {
            image_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
            if (!image_) return false;
            image_->data = static_cast<char*>(std::malloc(static_cast<size_t>(image_->bytes_per_line) * static_cast<size_t>(height)));
            if (!image_->data) {
                XDestroyImage(image_);
                image_ = nullptr;
                return false;
            }
        }
        if (image_->bits_per_pixel != 32 || image_->byte_order != LSBFirst) {
            freeImage();
            return false;
        }
        width_ = width;
        height_ = height;
        return true;
    }

    uint8_t* pixels() const { return image_ ? reinterpret_cast<uint8_t*>(image_->data) : nullptr; }
    int rowPixels() const { return image_ ? image_->bytes_per_line / 4 : 0; }
    bool shared() const { return shared_; }

    // Puts the image on the window and waits until the server has taken it.
    void show() {
        if (!image_) return;
        if (shared_)
            XShmPutImage(display_, window_, gc_, image_, 0, 0, 0, 0, static_cast<unsigned>(width_),
                         static_cast<unsigned>(height_), False);
        else
            XPutImage(display_, window_, gc_, image_, 0, 0, 0, 0, static_cast<unsigned>(width_),
                      static_cast<unsigned>(height_));
        XSync(display_, False);
    }

    // What the window shows now, from the server: bottom-up RGBA rows.
    bool readWindow(std::vector<uint8_t>& rgba, int width, int height) {
        XImage* got = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                AllPlanes, ZPixmap);
        if (!got) return false;
        rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned long p = XGetPixel(got, x, y);
                uint8_t* d = &rgba[(static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
                d[0] = static_cast<uint8_t>((p >> 16) & 0xff);
                d[1] = static_cast<uint8_t>((p >> 8) & 0xff);
                d[2] = static_cast<uint8_t>(p & 0xff);
                d[3] = 255;
            }
        XDestroyImage(got);
        return true;
    }

    void close() {
        freeImage();
        if (gc_) XFreeGC(display_, gc_);
        gc_ = nullptr;
        if (display_) XCloseDisplay(display_);
        display_ = nullptr;
    }

private:
    bool attachShared(size_t bytes) {
        shm_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shm_.shmid < 0) return false;
        shm_.shmaddr = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        if (shm_.shmaddr == reinterpret_cast<char*>(-1)) {
            shmctl(shm_.shmid, IPC_RMID, nullptr);
            return false;
        }
        image_->data = shm_.shmaddr;
        shm_.readOnly = False;
        XSync(display_, False);
        auto* previous = XSetErrorHandler(ignoreXError);
        // A refused attach shows only as an error on a later request; reading the window through
        // the segment has a reply, or none when it is not attached.
        const bool attached = XShmAttach(display_, &shm_) && XShmGetImage(display_, window_, image_, 0, 0, AllPlanes);
        XSetErrorHandler(previous);
        // Freed by the system once both sides let go of it.
        shmctl(shm_.shmid, IPC_RMID, nullptr);
        if (!attached) {
            shmdt(shm_.shmaddr);
            image_->data = nullptr;
            return false;
        }
        return true;
    }

    void freeImage() {
        if (!image_) return;
        if (shared_) {
            XShmDetach(display_, &shm_);
            XSync(display_, False);
            image_->data = nullptr;
            XDestroyImage(image_);
            shmdt(shm_.shmaddr);
        } else {
            XDestroyImage(image_);  // frees the pixels too
        }
        image_ = nullptr;
        shared_ = false;
    }

    Display* display_ = nullptr;
    ::Window window_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    GC gc_ = nullptr;
    bool canShare_ = false;
    bool shared_ = false;
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
    int width_ = 0, height_ = 0;
};

}  // namespace

struct FramePresenter::Impl {
    SDL_Window* window;
    Log& log;
    SDL_GLContext game = nullptr;     // current on the main thread
    SDL_GLContext reader = nullptr;   // current on the present thread
    WindowPicture picture;
    std::array<Target, 2> targets{};
    GLuint depth = 0;
    int width = 0, height = 0;
    size_t current = 0;  // the target the game draws into

    // Shared with the present thread, under the mutex.
    std::mutex mutex;
    std::condition_variable wake;  // the present thread: a frame or stop
    std::condition_variable done;  // the main thread: a frame shown
    bool busy = false;             // a frame handed over and not yet shown
    GLsync fence = nullptr;
    GLuint frameColour = 0;
    uint64_t shown = 0;
    bool quit = false;
    bool threadReady = false;
    bool threadFailed = false;
    std::thread thread;

    Impl(SDL_Window* w, Log& l) : window(w), log(l) {}

    // Two colour targets and one depth buffer. The targets are stored top row first (as the
    // window's image is), so the present thread reads them straight into it.
    bool makeTargets(int w, int h) {
        width = w;
        height = h;
        if (!depth) glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        bool complete = true;
        for (Target& t : targets) {
            if (!t.colour) glGenTextures(1, &t.colour);
            glBindTexture(GL_TEXTURE_2D, t.colour);
            // Unsized with BGRA bytes: the driver keeps the bytes in the order the window takes.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            if (!t.framebuffer) glGenFramebuffers(1, &t.framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
            glFramebufferParameteri(GL_FRAMEBUFFER, GL_FRAMEBUFFER_FLIP_Y_MESA, GL_TRUE);
            complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, targets[current].framebuffer);
        // The textures' storage is seen by the present context once this context's commands are.
        glFlush();
        return complete && picture.resize(w, h);
    }

    void freeTargets() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        for (Target& t : targets) {
            if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
            if (t.colour) glDeleteTextures(1, &t.colour);
            t = {};
        }
        if (depth) glDeleteRenderbuffers(1, &depth);
        depth = 0;
    }

    // The present thread: waits for a frame, reads it into the window's image and puts that up.
    void run() {
        const bool made = SDL_GL_MakeCurrent(window, reader) == 0;
        GLuint readFramebuffer = 0;
        if (made) glGenFramebuffers(1, &readFramebuffer);
        {
            std::lock_guard<std::mutex> lock(mutex);
            threadReady = true;
            threadFailed = !made;
        }
        done.notify_all();
        if (!made) return;

        std::unique_lock<std::mutex> lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return quit || (busy && fence); });
            if (!busy && quit) break;
            const GLsync f = std::exchange(fence, nullptr);
            const GLuint colour = frameColour;
            const int w = width, h = height;
            lock.unlock();

            glClientWaitSync(f, GL_SYNC_FLUSH_COMMANDS_BIT, kFenceWaitNanoseconds);
            glDeleteSync(f);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            glPixelStorei(GL_PACK_ROW_LENGTH, picture.rowPixels());
            // The target's rows are stored top first and this framebuffer is not flipped: row 0
            // read is the picture's top, as the window's image wants it.
            glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, picture.pixels());
            // Detached, so the game may resize the texture while nothing here refers to it.
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            picture.show();

            lock.lock();
            ++shown;
            busy = false;
            done.notify_all();
        }
        lock.unlock();
        glDeleteFramebuffers(1, &readFramebuffer);
        SDL_GL_MakeCurrent(window, nullptr);
    }

    void waitIdle(std::unique_lock<std::mutex>& lock) {
        done.wait(lock, [this] { return !busy; });
    }

    void dropReader() {
        if (reader) SDL_GL_DeleteContext(reader);
        reader = nullptr;
        SDL_GL_MakeCurrent(window, game);
    }
};

FramePresenter::FramePresenter(void* window, Log& log)
    : impl_(std::make_unique<Impl>(static_cast<SDL_Window*>(window), log)) {}

FramePresenter::~FramePresenter() { stop(); }

bool FramePresenter::start(int width, int height) {
    Impl& d = *impl_;
    if (d.thread.joinable()) return true;
    d.game = SDL_GL_GetCurrentContext();
    if (!d.game || width <= 0 || height <= 0) return false;
    auto refuse = [&d](const std::string& why) {
        d.log.write("window: " + why + "; frames are presented by the GL driver");
        return false;
    };
    // Elsewhere than on X11 (SDL's offscreen driver, Wayland) the driver presents, as it should.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(d.window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    if (!epoxy_has_gl_extension("GL_MESA_framebuffer_flip_y") || epoxy_gl_version() < 43)
        return refuse("no top-down frame targets (GL_MESA_framebuffer_flip_y)");
    if (!d.picture.open(DisplayString(info.info.x11.display), info.info.x11.window)) {
        d.picture.close();
        return refuse("the X display or the window's visual does not take 32-bit BGRX images");
    }
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    d.reader = SDL_GL_CreateContext(d.window);  // current on this thread once made
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (!d.reader) {
        SDL_GL_MakeCurrent(d.window, d.game);
        d.picture.close();
        return refuse(std::string("no second GL context (") + SDL_GetError() + ")");
    }
    SDL_GL_MakeCurrent(d.window, d.game);
    d.current = 0;
    if (!d.makeTargets(width, height)) {
        d.freeTargets();
        d.dropReader();
        d.picture.close();
        return refuse("the frame targets are incomplete");
    }
    d.quit = false;
    d.threadReady = false;
    d.threadFailed = false;
    d.thread = std::thread([&d] { d.run(); });
    std::unique_lock<std::mutex> lock(d.mutex);
    d.done.wait(lock, [&d] { return d.threadReady; });
    if (d.threadFailed) {
        lock.unlock();
        d.thread.join();
        d.freeTargets();
        d.dropReader();
        d.picture.close();
        return refuse(std::string("the present thread cannot use its GL context (") + SDL_GetError() + ")");
    }
    return true;
}

void FramePresenter::stop() {
    Impl& d = *impl_;
    if (!d.thread.joinable()) return;
    {
        std::unique_lock<std::mutex> lock(d.mutex);
        d.waitIdle(lock);
        d.quit = true;
    }
    d.wake.notify_all();
    d.thread.join();
    d.freeTargets();
    d.dropReader();
    d.picture.close();
}

bool FramePresenter::running() const { return impl_->thread.joinable(); }

void FramePresenter::resize(int width, int height) {
    Impl& d = *impl_;
    if (!running() || width <= 0 || height <= 0 || (width == d.width && height == d.height)) return;
    {
        std::unique_lock<std::mutex> lock(d.mutex);
        d.waitIdle(lock);
    }
    if (!d.makeTargets(width, height)) d.log.write("window: the frame targets cannot take the new size");
}

void FramePresenter::present() {
    Impl& d = *impl_;
    if (!running()) return;
    const GLsync f = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();  // the rasteriser starts on the frame, and the present context can see the fence
    {
        std::unique_lock<std::mutex> lock(d.mutex);
        d.waitIdle(lock);  // the frame before is on screen: the other target is free
        d.busy = true;
        d.fence = f;
        d.frameColour = d.targets[d.current].colour;
    }
    d.wake.notify_all();
    d.current = 1 - d.current;
    glBindFramebuffer(GL_FRAMEBUFFER, d.targets[d.current].framebuffer);
}

unsigned FramePresenter::drawFramebuffer() const {
    return running() ? impl_->targets[impl_->current].framebuffer : 0;
}

bool FramePresenter::readShown(std::vector<uint8_t>& rgba, int& width, int& height) {
    Impl& d = *impl_;
    if (!running()) return false;
    std::unique_lock<std::mutex> lock(d.mutex);
    d.waitIdle(lock);
    if (d.shown == 0) return false;
    width = d.width;
    height = d.height;
    // The thread is idle and waits under the mutex held here: its connection is free to use.
    return d.picture.readWindow(rgba, width, height);
}

}  // namespace vl::desktop
