/*
 * Sets up the single TavoCore and answers configuration and country queries with fallbacks. Until
 * Awake has loaded the asset, GetConfigData returns the empty member, so callers need no null
 * test.
 */
#include "sdk/core/TavoCore.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/SingleInstance.h"

namespace TavoSdk {

TavoCore* TavoCore::instance() {
    return eng::SingleInstance<TavoCore>::Get();
}

void TavoCore::Awake() {
    if (!eng::SingleInstance<TavoCore>::Claim(*this)) return;  // a second copy removes its object
    app().DontDestroyOnLoad(object());
    config_data = app().assets.Load<ConfigData>(CONFIG_PATH);
    if (!config_data) app().log.Warning(std::string("TavoCore: no configuration at \"") + CONFIG_PATH + "\"");
    AttachReviewService();
}

const ConfigData& TavoCore::GetConfigData() const {
    return config_data ? *config_data : emptyConfig_;
}

// The size test comes first, so both indexes exist: "us" and "DE" pass, "USA" and "U1" do not.
bool IsCountryCode(const std::string& code) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return code.size() == 2 && letter(code[0]) && letter(code[1]);
}

// The letter case is left as the reply gave it.
std::string TavoCore::GetCountryCode() const {
    if (!locationDetails || !IsCountryCode(locationDetails->countryCode)) return "ZZ";
    return locationDetails->countryCode;
}

}  // namespace TavoSdk
