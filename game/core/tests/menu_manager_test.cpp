/*
 * Drives MenuManager through fake panels that append each Open and Close to a journal owned by the
 * fixture. A test registers panels with AddPanel, calls the manager, then compares the journal's
 * order with the active flags and alpha the calls leave behind. Panels are asked for by class, so
 * the fake types exist mainly to give the lookup something to tell apart.
 */
#include "game/core/MenuManager.h"

#include <gtest/gtest.h>

#include "engine/testkit/TestKit.h"
#include "engine/ui/Ui.h"

namespace {

struct CountingPanel : UIPanel {
    std::vector<std::string>* journal = nullptr;
    void Open() override {
        journal->push_back("open " + name());
        UIPanel::Open();
    }
    void Close() override {
        journal->push_back("close " + name());
        UIPanel::Close();
    }
};
// Shares the journal code but is a class of its own, so a lookup for it has to pass over a plain
// CountingPanel registered earlier, as with A before B below.
struct OtherPanel : CountingPanel {};
struct AbsentPanel : UIPanel {};

struct MenuManagerTest : ::testing::Test {
    eng::test::TestApp t;
    std::vector<std::string> journal;
    MenuManager* menu = nullptr;
    void SetUp() override {
        eng::RegisterUiComponents(t->registry);
        menu = &t->CreateObject("MenuManager").AddComponent<MenuManager>();
    }
    // The order of AddPanel calls is the order of menu->panels, which the expected "close A",
    // "close B" sequences depend on. The journal pointer is set before the panel is registered,
    // because Open and Close dereference it unchecked.
    template <class P>
    P& AddPanel(const std::string& name) {
        auto& o = t->CreateObject(name);
        o.AddComponent<eng::CanvasGroup>();
        auto& p = o.AddComponent<P>();
        p.journal = &journal;
        menu->panels.emplace_back(&p);
        return p;
    }
};

TEST_F(MenuManagerTest, InitClosesEveryPanelAndBecomesReady) {
    auto& a = AddPanel<CountingPanel>("A");
    AddPanel<OtherPanel>("B");
    menu->Init();
    EXPECT_EQ(journal, (std::vector<std::string>{"close A", "close B"}));
    EXPECT_FALSE(a.object().activeSelf());
    EXPECT_TRUE(menu->isReady);
    EXPECT_EQ(menu->GetStatus(), MenuManager::Status::ready);
}

TEST_F(MenuManagerTest, TwoPanelsOfOneClassAlwaysMeanTheFirst) {
    auto& first = AddPanel<CountingPanel>("First");
    AddPanel<CountingPanel>("Second");
    EXPECT_EQ(menu->GetPanel<CountingPanel>(), &first);
    EXPECT_EQ(menu->OpenPanel<CountingPanel>(), &first);
    EXPECT_EQ(menu->ClosePanel<CountingPanel>(), &first);
    EXPECT_EQ(journal, (std::vector<std::string>{"open First", "close First"}));
}

TEST_F(MenuManagerTest, OpeningAnAbsentClassReturnsNoneAndTouchesNothing) {
    AddPanel<CountingPanel>("A");
    EXPECT_EQ(menu->OpenPanel<AbsentPanel>(), nullptr);
    EXPECT_TRUE(journal.empty());
}

TEST_F(MenuManagerTest, OpenStacksAndSwitchClosesAllThenOpens) {
    auto& a = AddPanel<CountingPanel>("A");
    auto& b = AddPanel<OtherPanel>("B");
    // Starts both panels closed, so the active flags checked after the two opens come from
    // OpenPanel and not from freshly created objects.
    menu->CloseAllPanels();
    journal.clear();
    menu->OpenPanel<CountingPanel>();
    menu->OpenPanel<OtherPanel>();
    EXPECT_TRUE(a.object().activeSelf());
    EXPECT_TRUE(b.object().activeSelf());
    journal.clear();
    menu->SwitchPanel<OtherPanel>();  // B is open: it is closed, then opened again
    EXPECT_EQ(journal, (std::vector<std::string>{"close A", "close B", "open B"}));
    EXPECT_FALSE(a.object().activeSelf());
    EXPECT_TRUE(b.object().activeSelf());
    EXPECT_FLOAT_EQ(b.canvasGroup->alpha, 1.0f);
}

TEST_F(MenuManagerTest, PanelNeverEnabledUsesItsAuthoredCanvasGroup) {
    // The panel sits on an inactive object; its group lives on a child and was set in authoring.
    auto& holder = t->CreateObject("Holder");
    // Deactivated before the panel is added, so the panel is never enabled and has to work with
    // the group assigned by hand below.
    holder.SetActive(false);
    auto& groupObj = t->CreateObject("Group", &holder.transform());
    auto& group = groupObj.AddComponent<eng::CanvasGroup>();
    auto& p = holder.AddComponent<CountingPanel>();
    p.journal = &journal;
    p.canvasGroup = eng::Ref<eng::CanvasGroup>(&group);
    menu->panels.emplace_back(&p);
    menu->CloseAllPanels();
    EXPECT_FALSE(groupObj.activeSelf());
    EXPECT_FLOAT_EQ(group.alpha, 0.0f);
    menu->OpenPanel<CountingPanel>();
    EXPECT_TRUE(groupObj.activeSelf());
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
}

}  // namespace
