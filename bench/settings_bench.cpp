// The stored settings on the frame's path: a credit on a working disk, a credit while another
// process holds the database's write lock (kept and retried, never waited for), and the
// per-frame retry under that lock.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/base/log.h"
#include "platform/store/settings.h"
#include "support/write_lock.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "vorland-settings-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path = tmpl;
        log.setStderr(false);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string db() const { return (fs::path(path) / "settings.db").string(); }
    fs::path path;
    vl::Log log;
};

using support::WriteLock;

void BM_CreditOnAWorkingDisk(benchmark::State& state) {
    Folder f;
    vl::Settings s(f.db(), f.log);
    for (auto _ : state) benchmark::DoNotOptimize(s.addInt("TotalCoins", 1));
}
BENCHMARK(BM_CreditOnAWorkingDisk);

void BM_CreditUnderAnotherProcessesWriteLock(benchmark::State& state) {
    Folder f;
    auto s = std::make_unique<vl::Settings>(f.db(), f.log);
    s->setInt("TotalCoins", 0);
    auto lock = std::make_unique<WriteLock>(f.db());
    for (auto _ : state) benchmark::DoNotOptimize(s->addInt("TotalCoins", 1));
    state.counters["kept"] = static_cast<double>(s->pendingChanges());
    lock.reset();
    s->flush();
}
BENCHMARK(BM_CreditUnderAnotherProcessesWriteLock)->Iterations(2000);

void BM_FrameRetryUnderAnotherProcessesWriteLock(benchmark::State& state) {
    Folder f;
    auto s = std::make_unique<vl::Settings>(f.db(), f.log);
    auto lock = std::make_unique<WriteLock>(f.db());
    s->addInt("TotalCoins", 25);
    for (auto _ : state) s->tick();
    state.counters["kept"] = static_cast<double>(s->pendingChanges());
    lock.reset();
    s->flush();
}
BENCHMARK(BM_FrameRetryUnderAnotherProcessesWriteLock)->Iterations(30000);

}  // namespace

BENCHMARK_MAIN();
