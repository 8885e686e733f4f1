/*
 * Checks how Singleton treats a second instance, logs status changes and lets a coroutine wait for
 * readiness, using an empty subclass. For the waiting tests, a Waiter component awaits WaitInit
 * and records when it resumed; its fields must be set before StartRoutine, since Run starts
 * reading them at once.
 */
#include "game/core/Singleton.h"

#include <gtest/gtest.h>

#include "engine/testkit/TestKit.h"

namespace {

class Manager final : public Singleton<Manager> {};

struct SingletonTest : ::testing::Test {
    eng::test::TestApp t;
    Manager& Make(const std::string& name) { return t->CreateObject(name).AddComponent<Manager>(); }
};

TEST_F(SingletonTest, SecondCopyDestroysItsOwnObjectAndFirstStaysRegistered) {
    Manager& first = Make("Managers");
    Manager& second = Make("Managers (copy)");
    // The Ref turns false once the object is destroyed, whereas the plain reference `second` must
    // not be used after the frame.
    eng::Ref<eng::SceneObject> secondObj(second.object());
    EXPECT_EQ(Manager::Instance(), &first);
    t.Frame();
    EXPECT_FALSE(secondObj);
    EXPECT_EQ(Manager::Instance(), &first);
    EXPECT_TRUE(first.object().IsDontDestroyOnLoad());
}

TEST_F(SingletonTest, StatusChangesAreLoggedWithTheInstanceObjectName) {
    Manager& m = Make("GameManager");
    m.SetStatus(Manager::Status::wait);
    EXPECT_TRUE(t->log.Contains("<color=white>[GameManager]</color> ---> Status : wait"));
    EXPECT_EQ(m.GetStatus(), Manager::Status::wait);
    m.SetStatus(Manager::Status::ready);
    EXPECT_TRUE(t->log.Contains("<color=white>[GameManager]</color> ---> Status : ready"));
}

struct Waiter final : eng::Component {
    Manager* m = nullptr;
    bool withAction = true;
    int actions = 0;
    // Negative means Run has not got past its wait, which the frame-by-frame test checks for.
    double endedAt = -1;
    eng::Routine Run() {
        co_await m->WaitInit(withAction ? std::function<void()>([this] { ++actions; }) : nullptr);
        endedAt = app().time.time;
    }
};

TEST_F(SingletonTest, WaitInitOnReadyManagerRunsActionAndEndsAfterOneTenthSecond) {
    Manager& m = Make("M");
    m.SetStatus(Manager::Status::ready);
    auto& w = t->CreateObject("W").AddComponent<Waiter>();
    w.m = &m;
    w.StartRoutine(w.Run());
    EXPECT_EQ(w.actions, 1);
    t.RunSeconds(0.2);
    // The slack is one sixtieth of a second, so an end between about 0.083 and 0.117 passes.
    EXPECT_NEAR(w.endedAt, 0.1, 1.0 / 60 + 1e-6);
}

TEST_F(SingletonTest, WaitInitWithoutActionWaitsFrameByFrameForReadiness) {
    Manager& m = Make("M");
    auto& w = t->CreateObject("W").AddComponent<Waiter>();
    w.m = &m;
    w.withAction = false;
    w.StartRoutine(w.Run());
    t.RunSeconds(0.5);
    EXPECT_EQ(w.actions, 0);
    EXPECT_LT(w.endedAt, 0);
    m.SetStatus(Manager::Status::ready);
    double readyAt = t->time.time;
    t.RunSeconds(0.3);
    // Twice the slack of the ready case, as noticing the new status can cost a frame before the
    // 0.1 second wait begins.
    EXPECT_NEAR(w.endedAt, readyAt + 0.1, 2.0 / 60 + 1e-6);
}

}  // namespace
