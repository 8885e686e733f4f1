#include "sdk/core/TavoCore.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace TavoSdk {
namespace {

struct TavoCoreSlot {
    eng::Ref<TavoCore> instance;
};

}  // namespace

TavoCore* TavoCore::instance() {
    eng::App* app = eng::App::TryCurrent();
    if (!app) return nullptr;
    auto* slot = app->GetService<TavoCoreSlot>();
    if (!slot) return nullptr;
    TavoCore* core = slot->instance.get();
    return core && core->object().IsAlive() ? core : nullptr;
}

void TavoCore::Awake() {
    auto& slot = app().Service<TavoCoreSlot>();
    if (TavoCore* existing = slot.instance.get(); existing && existing != this) {
        app().Destroy(&object());
        return;
    }
    slot.instance = eng::Ref<TavoCore>(this);
    app().DontDestroyOnLoad(object());
    config_data = app().assets.Load<ConfigData>(CONFIG_PATH);
    if (!config_data) app().log.Warning(std::string("TavoCore: no configuration at \"") + CONFIG_PATH + "\"");
    AttachReviewService();
}

const ConfigData& TavoCore::GetConfigData() const {
    return config_data ? *config_data : emptyConfig_;
}

bool IsCountryCode(const std::string& code) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return code.size() == 2 && letter(code[0]) && letter(code[1]);
}

std::string TavoCore::GetCountryCode() const {
    if (!locationDetails || !IsCountryCode(locationDetails->countryCode)) return "ZZ";
    return locationDetails->countryCode;
}

}  // namespace TavoSdk
