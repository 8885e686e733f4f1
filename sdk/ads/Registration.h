#pragma once
// Registers the boot, consent and ad component types by name for scenes and templates.

namespace eng {
class ComponentRegistry;
}

void RegisterAdsComponents(eng::ComponentRegistry& registry);
