// The registry the game runs with: every component type the content names is there, and each
// name once (a folder registered twice would silently replace its types).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/Registration.h"
#include "engine/core/Json.h"
#include "engine/core/Registry.h"
#include "engine/testkit/TestKit.h"

namespace {

void CollectTypes(const eng::Json& j, bool inComponents, std::set<std::string>& out) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (inComponents && it.key() == "type" && it->is_string()) out.insert(it->get<std::string>());
            CollectTypes(*it, it.key() == "components", out);
        }
    } else if (j.is_array()) {
        for (const eng::Json& e : j) CollectTypes(e, inComponents, out);
    }
}

TEST(Registration, EveryComponentTypeTheContentNamesIsRegisteredOnce) {
    eng::ComponentRegistry r;
    app::RegisterAllComponents(r);
    std::set<std::string> names;
    for (const eng::ComponentType& t : r.types()) EXPECT_TRUE(names.insert(t.name).second) << t.name;

    std::set<std::string> used;
    const auto content = std::filesystem::path(eng::test::SourceDir()) / "content";
    for (const auto& f : std::filesystem::recursive_directory_iterator(content)) {
        if (f.path().extension() != ".json") continue;
        std::ifstream in(f.path());
        std::stringstream text;
        text << in.rdbuf();
        auto j = eng::ParseJson(text.str());
        ASSERT_TRUE(j) << f.path();
        CollectTypes(*j, false, used);
    }
    ASSERT_GT(used.size(), 20u) << "the content walk found too few components";
    for (const std::string& type : used) EXPECT_NE(r.Find(type), nullptr) << type;
    // Types the game adds from code rather than content.
    for (const char* type :
         {"Level", "LevelCar", "Belt_Truck", "OverworldController", "WatchAndGetPanel", "InstantOfferPanel"})
        EXPECT_NE(r.Find(type), nullptr) << type;
}

}  // namespace
