#pragma once
// MenuManager: finds, opens, closes and switches the game's panels by class. Lookups walk
// `panels` from the front, so with two panels of one class the first one is used.

#include <vector>

#include "game/core/Singleton.h"
#include "game/core/UIPanel.h"

class MenuManager final : public Singleton<MenuManager> {
public:
    std::vector<eng::Ref<UIPanel>> panels;
    bool isReady = false;

    static void Describe(eng::Fields<MenuManager>& f) {
        f("panels", &MenuManager::panels)("isReady", &MenuManager::isReady);
    }

    void Init();
    void CloseAllPanels();
    /// The scene was loaded again: its panels are the copy's, the ones held here went with the old
    /// scene.
    void AdoptSceneCopy(MenuManager& copy);

    template <class T>
    T* GetPanel() const {
        for (auto& p : panels)
            if (auto* t = dynamic_cast<T*>(p.get())) return t;
        return nullptr;
    }
    template <class T>
    T* OpenPanel() {
        T* p = GetPanel<T>();
        if (p) p->Open();
        return p;
    }
    template <class T>
    T* ClosePanel() {
        T* p = GetPanel<T>();
        if (p) p->Close();
        return p;
    }
    template <class T>
    T* SwitchPanel() {
        CloseAllPanels();
        return OpenPanel<T>();
    }
};
