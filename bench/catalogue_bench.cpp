// What the more-apps catalogue's network costs a frame: the menu scene headless, its catalogue
// request going nowhere (offline), or to a server that accepts the connection and never answers
// (a loopback socket that listens and never reads), or being served by a scripted reply whose
// icons then arrive. The figure that matters is that a stalled server costs no frame time: the
// frame with four transfers hanging costs what the offline frame costs.
//
// Counters: "poll_us_max", the longest asset-loader poll of the timed frames (microseconds), and
// "pending", the transfers still under way at the end (4 = all stalled the whole time).
//
// Polls against a server that answers: a local HTTPS server (cpp-httplib, loopback, its own
// certificate trusted through the extra CA file) and a transport making one transfer after
// another, as the catalogue's icons are fetched; every poll is timed. "poll_ms_max" is the longest
// poll of all, "first_transfer_ms_max" the longest of the first transfer's polls (a fresh
// transport), "later_ms_max" and "later_ms_p90" the longest and the 90th percentile of the polls
// after the first transfer; the "_cpu_" ones the processor time of the longest poll (which a
// busy machine's preemptions do not change).
//
// The cache's memory: each case runs in a child process of its own, so "peak_rss_mib" (the
// child's peak resident memory) is the case's alone. A stored reply of 300 MB in settings.db and
// a request that fails (the stored reply would be the backup); and 64 icons of 1.9 MB each
// downloaded and cached in turn, the textures dropped once delivered ("stored_mb": what the
// cache's entries hold in the database afterwards).
//
// Icons: one icon arrives and is decoded while the frames go on, headless (the loader's
// deterministic polls) or as in a window (polls that never wait; the frames sleep for the rest of
// their 16.7 ms as a window's would wait for the display); each iteration is the frames from the
// icon's request until its handler has run or it was refused. "frame_ms_max" is the longest of
// those frames (without the sleep), "frames" how many there were. The icons: the hostile one (a
// valid 1024 x 1024 progressive JPEG of 170,000 scans, 1.7 MB) and the costliest progressive and
// baseline JPEGs still accepted.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/net/asset_loader.h"
#include "platform/net/curl_transport.h"
#include "platform/store/settings.h"
#include "services/MoreApps.h"
#include "support/engine_fixture.h"
#include "support/loopback.h"
#include "support/test_certs.h"
#include "support/test_jpeg.h"
#include "support/test_png.h"

namespace {

using support::kFrame;

enum class Net { Offline, Stalled };

void menuFrames(benchmark::State& state, Net net) {
    support::LoopbackListener stalled;
    vl::Engine e{support::quietOptions()};
    const std::string url = stalled.url();
    if (net == Net::Stalled) {
        vl::CurlConfig config;  // the game's own time-outs are far longer than the timed frames
        config.connectTimeoutMs = 600000;
        config.totalTimeoutMs = 600000;
        e.assets().setTransport(std::make_unique<vl::CurlTransport>(e.log(), config));
    }
    const std::string endpoint = url + "/moreapps/appList/list";
    vorland::MoreApps::statics(e).environment = [&endpoint](const char* name) -> const char* {
        return std::string_view(name) == vorland::MoreApps::kUrlVariable ? endpoint.c_str() : nullptr;
    };
    vorland::registerGameScenes(e);
    e.loadScene("MainMenu");
    support::frames(e, 120);
    // Three more requests hang beside the catalogue's: four, the transfer limit.
    for (int i = 0; i < 3; ++i)
        e.assets().fetchImage(url + "/icon" + std::to_string(i) + ".png", 86400, [](std::shared_ptr<vl::Texture>) {});
    support::frames(e, 10);

    double pollMax = 0;
    for (auto _ : state) {
        e.frame(kFrame);
        const auto t0 = std::chrono::steady_clock::now();
        e.assets().poll();  // an extra poll, timed on its own
        pollMax = std::max(pollMax, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["poll_us_max"] = pollMax;
    state.counters["pending"] = static_cast<double>(e.assets().pending());
}

// The processor time this thread has used: a busy machine's preemptions left out.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void BM_PollsAgainstAnAnsweringServer(benchmark::State& state) {
    const std::string dir = (std::filesystem::temp_directory_path() / "vorland_poll_bench").string();
    std::filesystem::create_directories(dir);
    const support::CertFiles cert = support::makeCert(dir, "server", "IP:127.0.0.1");
    // A new connection, and handshake, for every transfer.
    support::LoopbackHttpsServer server(cert);
    server.http().Get("/icon", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(20000, 'x'), "image/png");
    });
    server.start();
    const std::string url = server.url("/icon");

    double pollMax = 0, firstMax = 0, laterMax = 0, firstCpuMax = 0, laterCpuMax = 0, polls = 0, transfers = 0, failed = 0;
    std::vector<double> laterPolls;
    for (auto _ : state) {
        vl::Log log;
        log.setStderr(false);
        vl::CurlConfig config;
        config.extraCaFile = cert.cert;
        vl::CurlTransport t(log, config);
        for (int i = 0; i < 20; ++i) {
            bool done = false;
            t.start({url, false, {}, 1 << 20}, [&](vl::AssetResponse r) {
                done = true;
                failed += !(r.ok && r.status == 200);
            });
            while (!done) {
                const auto t0 = std::chrono::steady_clock::now();
                const double cpu0 = threadCpuMs();
                t.poll();
                const double cpu = threadCpuMs() - cpu0;
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                pollMax = std::max(pollMax, ms);
                (i == 0 ? firstMax : laterMax) = std::max(i == 0 ? firstMax : laterMax, ms);
                (i == 0 ? firstCpuMax : laterCpuMax) = std::max(i == 0 ? firstCpuMax : laterCpuMax, cpu);
                if (i > 0) laterPolls.push_back(ms);
                ++polls;
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            ++transfers;
        }
    }
    state.counters["poll_ms_max"] = pollMax;
    state.counters["first_transfer_ms_max"] = firstMax;
    state.counters["later_ms_max"] = laterMax;
    std::sort(laterPolls.begin(), laterPolls.end());
    state.counters["later_ms_p90"] = laterPolls[laterPolls.size() * 9 / 10];
    state.counters["first_cpu_ms_max"] = firstCpuMax;
    state.counters["later_cpu_ms_max"] = laterCpuMax;
    state.counters["polls_per_transfer"] = polls / transfers;
    state.counters["failed"] = failed;
}

// Runs case in a child process; returns its peak resident memory (MiB) and the number it returns.
std::pair<double, double> inChild(const std::function<double()>& work) {
    int fds[2];
    if (::pipe(fds) != 0) return {-1, -1};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        double out[2] = {0, work()};
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        out[0] = static_cast<double>(ru.ru_maxrss) / 1024.0;
        [[maybe_unused]] const ssize_t n = ::write(fds[1], out, sizeof out);
        ::_exit(0);
    }
    ::close(fds[1]);
    double out[2] = {-1, -1};
    [[maybe_unused]] const ssize_t n = ::read(fds[0], out, sizeof out);
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return {out[0], out[1]};
}

std::string benchDir(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / ("vorland_cache_bench_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// A w x h RGB PNG of noise, which does not compress.
std::string noisyPng(uint32_t w, uint32_t h) { return support::noisyPng(w, h, 7); }

void BM_StoredReplyOf300MB(benchmark::State& state) {
    const std::string dir = benchDir("reply");
    const std::string url = "https://cat.test/moreapps/appList/list";
    {
        vl::Log log;
        log.setStderr(false);
        vl::Settings settings(dir + "/settings.db", log);
        settings.setBlob("asset:text:" + url + " app_id=7", std::vector<uint8_t>(300u << 20, '['), 0);
    }
    double rss = 0;
    for (auto _ : state) {
        rss = inChild([&] {
            vl::Log log;
            log.setStderr(false);
            vl::Settings settings(dir + "/settings.db", log);
            auto transport = std::make_unique<vl::ScriptedTransport>();
            vl::ScriptedTransport& net = *transport;
            vl::AssetLoader loader(settings, log, std::move(transport));
            size_t delivered = 0;
            loader.fetchText(url, {{"app_id", "7"}}, true, [&](const std::string& text) {
                delivered = text.size();
                return true;
            });
            net.fail(0);
            loader.poll();
            return static_cast<double>(delivered);
        }).first;
    }
    state.counters["peak_rss_mib"] = rss;
    std::filesystem::remove_all(dir);
}

void BM_CacheOf64LargeIcons(benchmark::State& state) {
    const std::string icon = noisyPng(800, 800);  // 1.9 MB, under the 2 MiB a download may have
    double rss = 0, stored = 0;
    for (auto _ : state) {
        const std::string dir = benchDir("icons");
        std::tie(rss, stored) = inChild([&] {
            vl::Log log;
            log.setStderr(false);
            vl::Settings settings(dir + "/settings.db", log);
            auto transport = std::make_unique<vl::ScriptedTransport>();
            vl::ScriptedTransport& net = *transport;
            vl::AssetLoader loader(settings, log, std::move(transport));
            for (int i = 0; i < 64; ++i) {
                const std::string url = "https://cat.test/icon" + std::to_string(i) + ".png";
                bool delivered = false;
                loader.fetchImage(url, 86400, [&](std::shared_ptr<vl::Texture>) { delivered = true; });
                net.ok(net.find(url), icon);
                while (!delivered) loader.poll();
            }
            double bytes = 0;
            for (int i = 0; i < 64; ++i)
                bytes += static_cast<double>(
                    settings.blobSize("asset:image:https://cat.test/icon" + std::to_string(i) + ".png").value_or(0));
            return bytes / 1e6;
        });
        std::filesystem::remove_all(dir);
    }
    state.counters["icon_mb"] = static_cast<double>(icon.size()) / 1e6;
    state.counters["peak_rss_mib"] = rss;
    state.counters["stored_mb"] = stored;
}

enum class Icon { Hostile, Progressive64, Baseline4 };

std::string iconBytes(Icon icon) {
    switch (icon) {
        case Icon::Hostile: return support::greyJpeg(1024, 1024, 170000);
        case Icon::Progressive64: return support::greyJpeg(1024, 1024, 63);
        case Icon::Baseline4: return support::greyJpeg(1024, 1024, 3, false);
    }
    return {};
}

void iconFrames(benchmark::State& state, Icon icon, bool window) {
    vl::Engine e{support::quietOptions()};
    e.assets().setDeterministic(!window);
    auto transport = std::make_unique<vl::ScriptedTransport>();
    vl::ScriptedTransport& net = *transport;
    e.assets().setTransport(std::move(transport));
    const std::string bytes = iconBytes(icon);
    double frameMax = 0, frames = 0;
    int n = 0;
    for (auto _ : state) {
        const std::string url = "https://cat.test/icon" + std::to_string(n++) + ".jpg";
        e.assets().fetchImage(url, 0, [](std::shared_ptr<vl::Texture>) {});
        net.ok(net.find(url), bytes);
        do {
            const auto t0 = std::chrono::steady_clock::now();
            e.frame(kFrame);
            const auto spent = std::chrono::steady_clock::now() - t0;
            frameMax = std::max(frameMax, std::chrono::duration<double, std::milli>(spent).count());
            ++frames;
            if (window) std::this_thread::sleep_for(std::chrono::microseconds(16667) - spent);
        } while (e.assets().pending() > 0);
    }
    state.counters["frame_ms_max"] = frameMax;
    state.counters["frames"] = frames / static_cast<double>(n);
}

void BM_IconHostileJpeg(benchmark::State& state) { iconFrames(state, Icon::Hostile, false); }
void BM_IconProgressive64Scans(benchmark::State& state) { iconFrames(state, Icon::Progressive64, false); }
void BM_IconBaseline4Scans(benchmark::State& state) { iconFrames(state, Icon::Baseline4, false); }
void BM_IconHostileJpegWindow(benchmark::State& state) { iconFrames(state, Icon::Hostile, true); }
void BM_IconProgressive64ScansWindow(benchmark::State& state) { iconFrames(state, Icon::Progressive64, true); }
void BM_IconBaseline4ScansWindow(benchmark::State& state) { iconFrames(state, Icon::Baseline4, true); }

void BM_MenuFrameOffline(benchmark::State& state) { menuFrames(state, Net::Offline); }
void BM_MenuFrameStalledServer(benchmark::State& state) { menuFrames(state, Net::Stalled); }

}  // namespace

BENCHMARK(BM_MenuFrameOffline)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_MenuFrameStalledServer)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_PollsAgainstAnAnsweringServer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StoredReplyOf300MB)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CacheOf64LargeIcons)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_IconHostileJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IconProgressive64Scans)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_IconBaseline4Scans)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_IconHostileJpegWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IconProgressive64ScansWindow)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_IconBaseline4ScansWindow)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
