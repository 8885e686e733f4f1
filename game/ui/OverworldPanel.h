#pragma once
// The level map panel lives with the level map; this path is kept for older includes.
#include "game/map/OverworldPanel.h"
