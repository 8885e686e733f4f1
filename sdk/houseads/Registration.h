#pragma once
// Registers the house-ad components (manager, player, elements, end card).

namespace eng {
class ComponentRegistry;
}

void RegisterHouseAdsComponents(eng::ComponentRegistry& registry);
