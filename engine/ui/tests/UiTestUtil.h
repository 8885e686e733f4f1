#pragma once
// Shared fixture for the UI tests: an App with the UI types registered and a root canvas.

#include <gtest/gtest.h>

#include "engine/render/Screen.h"
#include "engine/testkit/TestKit.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Ui.h"

namespace eng::test {

class UiTest : public ::testing::Test {
protected:
    TestApp t;
    App& app = t.app();
    SceneObject* canvasObj = nullptr;
    Canvas* canvas = nullptr;

    void SetUp() override {
        RegisterUiComponents(app.registry);
        canvasObj = &app.CreateObject("Canvas");
        canvasObj->AddComponent<RectTransform>();
        canvas = &canvasObj->AddComponent<Canvas>();
    }

    void SetScreen(int w, int h) {
        app.Service<Screen>().width = w;
        app.Service<Screen>().height = h;
    }

    /// A UI object with a RectTransform under `parent` (the canvas by default).
    SceneObject& Ui(const std::string& name, SceneObject* parent = nullptr) {
        SceneObject& o = app.CreateObject(name, &(parent ? parent : canvasObj)->transform());
        o.AddComponent<RectTransform>();
        return o;
    }
    static RectTransform& Rt(SceneObject& o) { return static_cast<RectTransform&>(o.transform()); }

    /// Point-anchored box at the canvas centre offset by `pos`, `size` in reference pixels.
    SceneObject& Box(const std::string& name, Vec2 pos, Vec2 size, SceneObject* parent = nullptr) {
        SceneObject& o = Ui(name, parent);
        Rt(o).anchoredPosition = pos;
        Rt(o).sizeDelta = size;
        return o;
    }

    UiDrawList Draw() {
        UiDrawList list;
        const Screen& s = app.Service<Screen>();
        UiHub::Of(app).BuildAll(s.width, s.height, list);
        return list;
    }
};

inline void ExpectRectNear(const Rect& a, const Rect& b, float eps = 0.01f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.width, b.width, eps);
    EXPECT_NEAR(a.height, b.height, eps);
}

}  // namespace eng::test
