/*
 * Fills the component registry with the level types, pairing each class with a string name. Every
 * name here is spelled exactly like its class.
 */
#include "game/levels/Registration.h"

#include "engine/core/Registry.h"
#include "game/levels/Belt.h"
#include "game/levels/BeltStrap.h"
#include "game/levels/Belt_Car.h"
#include "game/levels/Belt_Truck.h"
#include "game/levels/Buckle.h"
#include "game/levels/CameraRig.h"
#include "game/levels/ChaseRig.h"
#include "game/levels/GameOver.h"
#include "game/levels/GoAnimation.h"
#include "game/levels/JoystickController.h"
#include "game/levels/Level.h"
#include "game/levels/LevelCar.h"
#include "game/levels/LevelTruck.h"
#include "game/levels/ParticleManager.h"
#include "game/levels/Ragdoll.h"
#include "game/levels/Tutorial_Hand_01.h"

// Each Add is unconditional, with no Find beforehand, so the function counts on being handed a
// registry that doesn't hold these names yet.
void RegisterLevelComponents(eng::ComponentRegistry& r) {
    // LevelTruck derives from Level, yet the base gets its own entry too, so it can be looked up
    // by name.
    r.Add<Level>("Level");
    r.Add<LevelCar>("LevelCar");
    r.Add<LevelTruck>("LevelTruck");
    r.Add<Belt>("Belt");
    r.Add<Belt_Car>("Belt_Car");
    r.Add<Belt_Truck>("Belt_Truck");
    r.Add<Buckle>("Buckle");
    r.Add<GameOver>("GameOver");
    r.Add<Ragdoll>("Ragdoll");
    r.Add<GoAnimation>("GoAnimation");
    r.Add<BeltStrap>("BeltStrap");
    r.Add<CameraRig>("CameraRig");
    r.Add<ChaseRig>("ChaseRig");
    r.Add<ParticleManager>("ParticleManager");
    r.Add<Tutorial_Hand_01>("Tutorial_Hand_01");
    r.Add<HandLoop>("HandLoop");
    r.Add<JoystickController>("JoystickController");
}
