// The rules the ads manager and the game-services manager both keep, each test run for both
// (manager_sides.h): a factory that makes no client turns the service off with one line and
// skips what follows; the first manager survives scene loads and a duplicate destroys itself;
// a handler delivered after its engine is gone does nothing.

#include <gtest/gtest.h>

#include <memory>

#include "manager_sides.h"
#include "support/engine_fixture.h"

namespace servicetest {
namespace {

template <class Side>
class ManagerRules : public ::testing::Test {
protected:
    using Manager = typename Side::Manager;
    using Client = typename Side::Client;

    vl::Engine e{support::quietOptions()};
    std::shared_ptr<Client> client = std::make_shared<Client>();
    Manager* manager = nullptr;

    void SetUp() override {
        Manager::setClientFactory(e, [c = client](vl::Engine&) { return c; });
        manager = Manager::Instance(e);
        ASSERT_NE(manager, nullptr);
    }
};
TYPED_TEST_SUITE(ManagerRules, Sides);

TYPED_TEST(ManagerRules, AFactoryWithoutAClientTurnsTheServiceOff) {
    using Side = TypeParam;
    vl::Engine& e = this->e;
    Side::Manager::setClientFactory(e, [](vl::Engine&) { return nullptr; });
    Side::start(*this->manager);
    Side::show(*this->manager);
    EXPECT_EQ(e.log().count(Side::kOffLine), 1u);
    EXPECT_TRUE(e.log().contains(Side::kSkippedLine));
}

TYPED_TEST(ManagerRules, TheManagerSurvivesSceneLoadsAndADuplicateDestroysItself) {
    using Side = TypeParam;
    using Manager = typename Side::Manager;
    vl::Engine& e = this->e;
    Manager* first = this->manager;
    e.registerScene("one", 1, [](vl::Engine&) {});
    e.registerScene("two", 2, [](vl::Engine& en) { en.createObject("LaterManager")->addComponent<Manager>(); });
    e.loadScene("one");
    e.frame(support::kFrame);
    ASSERT_NE(e.find(Side::kObject), nullptr);
    EXPECT_EQ(Manager::Instance(e), first);

    e.loadScene("two");
    e.frame(support::kFrame);
    EXPECT_EQ(e.find("LaterManager"), nullptr);  // destroyed in its own wake-up
    ASSERT_NE(e.find(Side::kObject), nullptr);
    EXPECT_EQ(Manager::statics(e).Ins.get(), first);
    // Its destroy handler is the shared one: from now on Instance yields none and creates nothing.
    EXPECT_EQ(Manager::Instance(e), nullptr);
    EXPECT_TRUE(Manager::applicationIsQuitting(e));
    EXPECT_EQ(e.find(Side::kObject)->template getComponent<Manager>(), first);
    // The first manager keeps working.
    Side::start(*first);
    EXPECT_EQ(Side::starts(*this->client), 1u);
    EXPECT_EQ(Side::requests(*this->client), 1u);
}

TYPED_TEST(ManagerRules, AHandlerDeliveredAfterTheEngineIsGoneDoesNothing) {
    using Side = TypeParam;
    using Client = typename Side::Client;
    auto client = std::make_shared<Client>();
    {
        vl::Engine e{support::quietOptions()};
        Side::Manager::setClientFactory(e, [client](vl::Engine&) { return client; });
        Side::start(*Side::Manager::Instance(e));
    }
    EXPECT_EQ(client->deliverAll(), 1u);
    EXPECT_EQ(Side::requests(*client), 1u);  // nothing followed
    EXPECT_EQ(Side::starts(*client), 1u);
}

}  // namespace
}  // namespace servicetest
