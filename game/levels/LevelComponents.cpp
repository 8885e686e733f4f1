/*
 * Gives each level component type the string name under which the registry will know it.
 */
#include "game/levels/LevelComponents.h"

#include "engine/core/Registry.h"
#include "game/levels/Belt.h"
#include "game/levels/BeltStrap.h"
#include "game/levels/Belt_Car.h"
#include "game/levels/Belt_Truck.h"
#include "game/levels/Buckle.h"
#include "game/levels/CameraRig.h"
#include "game/levels/GameOver.h"
#include "game/levels/GoAnimation.h"
#include "game/levels/LevelCar.h"
#include "game/levels/Ragdoll.h"
#include "game/ui/EndGamePanel.h"

void RegisterLevelComponents(eng::ComponentRegistry& r) {
    r.Add<LevelCar>("LevelCar");
    r.Add<Belt>("Belt");
    r.Add<Belt_Car>("Belt_Car");
    r.Add<Belt_Truck>("Belt_Truck");
    r.Add<Buckle>("Buckle");
    r.Add<GameOver>("GameOver");
    r.Add<Ragdoll>("Ragdoll");
    r.Add<GoAnimation>("GoAnimation");
    r.Add<BeltStrap>("BeltStrap");
    r.Add<CameraRig>("CameraRig");
    // The ten types above are added unconditionally, but this name may already be taken when the
    // function runs, so it is added only if Find comes back empty.
    if (!r.Find("EndGamePanel")) r.Add<EndGamePanel>("EndGamePanel");
}
