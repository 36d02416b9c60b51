#include "platform/backends/web/web_page.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

#include "platform/base/log.h"

namespace {

EM_JS(char*, vl_page_parameter, (const char* name), {
    const value = new URLSearchParams(location.search).get(UTF8ToString(name));
    return value === null ? 0 : stringToNewUTF8(value);
});

EM_JS(void, vl_page_set_stop, (void* handler), {
    window.vorland.stopHandler = handler;
});

EM_JS(void, vl_page_set_away, (void* handler), {
    window.vorland.awayHandler = handler;
});

EM_JS(void, vl_page_stopped, (const char* state, const char* message), {
    window.vorland.pageStopped(UTF8ToString(state), UTF8ToString(message));
});

EM_JS(void, vl_page_running, (), {
    window.vorland.pageRunning();
});

EM_JS(void, vl_page_publish_dump, (const char* pathPtr, int final), {
    const path = UTF8ToString(pathPtr);
    try {
        const dump = JSON.parse(FS.readFile(path, { encoding: 'utf8' }));
        window.vorland.dumps[path] = dump;
        if (final) window.vorland.dump = dump;
    } catch (e) {
        console.warn('vorland: cannot read the dump ' + path + ': ' + e);
    }
});

EM_JS(int, vl_page_open_url, (const char* url), {
    try {
        window.open(UTF8ToString(url), '_blank', 'noopener');
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, vl_page_write_clipboard, (const char* text), {
    if (!navigator.clipboard || !navigator.clipboard.writeText) return 0;
    navigator.clipboard.writeText(UTF8ToString(text)).catch(function(e) { console.warn('vorland: clipboard: ' + e); });
    return 1;
});

// A file the player takes away: a blob link clicked for them; the last one stays in
// window.vorland.download ({name, bytes}) for the page's tests.
EM_JS(int, vl_page_download, (const char* namePtr, const uint8_t* data, int size), {
    try {
        const name = UTF8ToString(namePtr);
        const bytes = HEAPU8.slice(data, data + size);
        window.vorland.download = { name: name, bytes: Array.from(bytes) };
        const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
        const a = document.createElement('a');
        a.href = url;
        a.download = name;
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(function() { URL.revokeObjectURL(url); }, 10000);
        return 1;
    } catch (e) {
        console.warn('vorland: download: ' + e);
        return 0;
    }
});

EM_JS(void, vl_page_count_frame, (), {
    window.vorland.frames++;
});

}  // namespace

// The page calls this when another tab takes over (handler is what onStopRequest was given).
extern "C" EMSCRIPTEN_KEEPALIVE void vl_web_stop(void* handler) {
    auto* f = static_cast<std::function<void()>*>(handler);
    if (f && *f) {
        std::function<void()> run = std::move(*f);
        *f = nullptr;
        run();
    }
}

// The page calls this when the player leaves (away 1) or comes back (0).
extern "C" EMSCRIPTEN_KEEPALIVE void vl_web_away(void* handler, int away) {
    auto* f = static_cast<std::function<void(bool)>*>(handler);
    if (f && *f) (*f)(away != 0);
}

namespace vl::web {

std::string pageParameter(const std::string& name) {
    char* v = vl_page_parameter(name.c_str());
    if (!v) return {};
    std::string out(v);
    std::free(v);
    return out;
}

bool hasPageParameter(const std::string& name) {
    char* v = vl_page_parameter(name.c_str());
    std::free(v);
    return v != nullptr;
}

MainLoop* MainLoop::start(Frame frame) {
    auto* loop = new MainLoop(std::move(frame));
    // 0 frames a second: the browser's own rate (requestAnimationFrame); no simulated infinite
    // loop, so main() returns and the page goes on.
    emscripten_set_main_loop_arg(&MainLoop::callback, loop, 0, 0);
    return loop;
}

void MainLoop::stop() {
    stopped_ = true;
    emscripten_cancel_main_loop();
    if (!inCallback_) delete this;  // no callback comes any more to do it
}

void MainLoop::callback(void* self) {
    auto* loop = static_cast<MainLoop*>(self);
    const double now = emscripten_get_now();
    const float dt = loop->last_ < 0 ? 0.0f : static_cast<float>((now - loop->last_) / 1000.0);
    loop->last_ = now;
    loop->inCallback_ = true;
    const bool goOn = !loop->stopped_ && loop->frame_(dt);
    loop->inCallback_ = false;
    if (!goOn || loop->stopped_) {
        emscripten_cancel_main_loop();
        delete loop;
    }
}

bool PageUrlOpener::open(const std::string& url) {
    if (!isOpenableUrl(url)) {
        log_.write("url: refused to open \"" + url.substr(0, 200) + "\"");
        return false;
    }
    if (!vl_page_open_url(url.c_str())) {
        log_.write("url: the browser would not open a new tab");
        return false;
    }
    return true;
}

bool writeClipboard(const std::string& text) { return vl_page_write_clipboard(text.c_str()) != 0; }

bool download(const std::string& name, const std::vector<uint8_t>& bytes) {
    return vl_page_download(name.c_str(), bytes.data(), static_cast<int>(bytes.size())) != 0;
}

void onStopRequest(std::function<void()> handler) {
    // The page holds it for the life of the page.
    vl_page_set_stop(new std::function<void()>(std::move(handler)));
}

void onPageAway(std::function<void(bool away)> handler) {
    // The page holds it for the life of the page.
    vl_page_set_away(new std::function<void(bool)>(std::move(handler)));
}

void stopped(const std::string& state, const std::string& message) { vl_page_stopped(state.c_str(), message.c_str()); }
void running() { vl_page_running(); }
void publishDump(const std::string& path, bool final) { vl_page_publish_dump(path.c_str(), final ? 1 : 0); }
void countFrame() { vl_page_count_frame(); }

}  // namespace vl::web
