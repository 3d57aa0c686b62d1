/* The engine, scene and physics environment that the script modules act on: the engine sets the
 * scene and environment before each scene's logic runs, the script set-up of a game run the
 * engine. Process-wide, as only one engine runs at a time. */
#pragma once

class DV_DravelEngine;
class DV_Scene;
class PHY_IPhysicsEnvironment;

void DV_SetActiveEngine(DV_DravelEngine *engine);
DV_DravelEngine *DV_GetActiveEngine();
void DV_SetActiveScene(DV_Scene *scene);
DV_Scene *DV_GetActiveScene();
void DV_SetActivePhysicsEnvironment(PHY_IPhysicsEnvironment *environment);
PHY_IPhysicsEnvironment *DV_GetActivePhysicsEnvironment();
