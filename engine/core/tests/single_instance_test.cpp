// The single-instance slot: the first copy keeps it, a later copy removes its own object, the
// slot reads empty once its holder is destroyed, and every App starts with an empty slot.

#include "engine/core/SingleInstance.h"

#include <gtest/gtest.h>

#include "engine/testkit/TestKit.h"

namespace {

// Claims in Awake, so the outcome is known as soon as AddComponent returns. It is stored because
// the test reads it afterwards.
class Keeper : public eng::Component {
public:
    void Awake() override { claimed = eng::SingleInstance<Keeper>::Claim(*this); }
    bool claimed = false;
};

class Other : public eng::Component {
public:
    void Awake() override { eng::SingleInstance<Other>::Claim(*this); }
};

TEST(SingleInstance, FirstCopyKeepsTheSlotAndALaterCopyRemovesItsObject) {
    eng::test::TestApp t;
    auto& first = t->CreateObject("First").AddComponent<Keeper>();
    // Losing the claim returns false and queues the object for destruction, so `second` stays
    // usable until the next frame.
    auto& second = t->CreateObject("Second").AddComponent<Keeper>();
    EXPECT_TRUE(first.claimed);
    EXPECT_FALSE(second.claimed);
    EXPECT_EQ(eng::SingleInstance<Keeper>::Get(), &first);
    // Taken before the frame, as `second` itself must not be touched after it.
    eng::Ref<eng::SceneObject> secondObject(&second.object());
    t.Frame();
    EXPECT_FALSE(secondObject) << "the copy's whole object goes, not just the component";
    EXPECT_EQ(eng::SingleInstance<Keeper>::Get(), &first);
    EXPECT_TRUE(eng::SingleInstance<Keeper>::Is(first));
}

// Two component types in one App each hold a slot, and neither claim disturbs the other.
TEST(SingleInstance, SlotsAreKeptPerType) {
    eng::test::TestApp t;
    auto& keeper = t->CreateObject("K").AddComponent<Keeper>();
    auto& other = t->CreateObject("O").AddComponent<Other>();
    EXPECT_EQ(eng::SingleInstance<Keeper>::Get(), &keeper);
    EXPECT_EQ(eng::SingleInstance<Other>::Get(), &other);
}

TEST(SingleInstance, ReadsEmptyOnceTheHolderIsDestroyedAndANewCopyCanClaim) {
    eng::test::TestApp t;
    auto& first = t->CreateObject("First").AddComponent<Keeper>();
    t->Destroy(&first.object());
    // The holder leaves only in this flush. Afterwards the slot reads null instead of a stale
    // pointer, and the next claim succeeds.
    t.Frame();
    EXPECT_EQ(eng::SingleInstance<Keeper>::Get(), nullptr);
    auto& next = t->CreateObject("Next").AddComponent<Keeper>();
    EXPECT_TRUE(next.claimed);
    EXPECT_EQ(eng::SingleInstance<Keeper>::Get(), &next);
}

TEST(SingleInstance, EachAppStartsEmptyAndNoAppReadsEmpty) {
    {
        // The inner scope ends this App while its Keeper still holds the slot, so the following
        // Get runs with no App alive.
        eng::test::TestApp t;
        t->CreateObject("First").AddComponent<Keeper>();
        ASSERT_NE(eng::SingleInstance<Keeper>::Get(), nullptr);
    }
    EXPECT_EQ(eng::SingleInstance<Keeper>::Get(), nullptr);
    eng::test::TestApp fresh;
    EXPECT_EQ(eng::SingleInstance<Keeper>::Get(), nullptr);
}

}  // namespace
