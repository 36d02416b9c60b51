// The handler-thread rules the ads manager and the game-services manager both keep, each test run
// for both (manager_sides.h): held handlers delivered by a worker while the main thread calls and
// runs frames each log their line once; the engine may go while handlers are still running.
// Built to run under ThreadSanitizer too (-DVORLAND_TSAN=ON).

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "manager_sides.h"
#include "support/engine_fixture.h"

namespace servicetest {
namespace {

template <class Side>
class ManagerThreads : public ::testing::Test {};
TYPED_TEST_SUITE(ManagerThreads, Sides);

TYPED_TEST(ManagerThreads, HeldHandlersDeliveredByAWorkerWhileTheMainThreadCalls) {
    using Side = TypeParam;
    vl::Engine e{support::quietOptions()};
    auto client = std::make_shared<typename Side::Client>();
    Side::Manager::setClientFactory(e, [client](vl::Engine&) { return client; });
    auto* manager = Side::Manager::Instance(e);
    Side::ready(*client, *manager);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        while (!done.load()) client->deliverAll();
        client->deliverAll();
    });
    for (int i = 0; i < 300; ++i) {
        Side::callsOfAFrame(*manager);
        e.frame(support::kFrame);
    }
    done = true;
    worker.join();
    e.frame(support::kFrame);  // handlers handed to the main thread run in the manager's update
    EXPECT_EQ(client->pending(), 0u);
    for (const auto& [line, requests] : Side::linesPerRequest(*client)) EXPECT_EQ(e.log().count(line), requests) << line;
}

TYPED_TEST(ManagerThreads, TheEngineMayGoWhileHandlersAreStillRunning) {
    using Side = TypeParam;
    using Client = typename Side::Client;
    auto client = std::make_shared<Client>(Client::Delivery::NewThread);
    for (int round = 0; round < 20; ++round) {
        auto e = std::make_unique<vl::Engine>(support::quietOptions());
        Side::Manager::setClientFactory(*e, [client](vl::Engine&) { return client; });
        auto* manager = Side::Manager::Instance(*e);
        Side::start(*manager);
        Side::followUp(*manager);
        e.reset();  // handlers in flight find the context cut off and do nothing
        client->waitIdle();
        Side::unready(*client);
    }
    EXPECT_EQ(Side::starts(*client), 20u);
    EXPECT_EQ(client->pending(), 0u);
}

}  // namespace
}  // namespace servicetest
