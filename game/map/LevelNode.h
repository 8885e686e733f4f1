#pragma once
// LevelNode: one level's stop on the map: the surface whose material shows the level's state and
// the 3D label with its number.

#include <string>

#include "engine/core/Fields.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/TextLabel.h"

class LevelNode : public eng::Component {
public:
    eng::Ref<eng::MeshRenderer> activeSurface;
    eng::Ref<eng::TextLabel> levelText;
    /// An optional second label drawn behind the number as its shade; it shows the same text.
    eng::Ref<eng::TextLabel> levelTextShade;

    static void Describe(eng::Fields<LevelNode>& f) {
        f("activeSurface", &LevelNode::activeSurface)("levelText", &LevelNode::levelText)(
            "levelTextShade", &LevelNode::levelTextShade);
    }

    void SetNumberText(const std::string& text) {
        if (levelText) levelText->text = text;
        if (levelTextShade) levelTextShade->text = text;
    }

    /// Keeps the template's own material: the look of the level to play.
    void Awake() override {
        if (activeSurface) templateMaterial_ = activeSurface->material;
    }
    void SetSurface(const eng::Material& m) {
        if (activeSurface) activeSurface->SetMaterial(m);
    }
    /// Back to the template's own look (the current level).
    void ShowTemplateLook() { SetSurface(templateMaterial_); }
    const eng::Material& templateMaterial() const { return templateMaterial_; }

private:
    eng::Material templateMaterial_;
};
