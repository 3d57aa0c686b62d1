/* The scene and physics environment that the script modules act on: the engine sets both before
 * each scene's logic runs. Process-wide, as only one engine runs at a time. */
#pragma once

class DV_Scene;
class PHY_IPhysicsEnvironment;

void DV_SetActiveScene(DV_Scene *scene);
DV_Scene *DV_GetActiveScene();
void DV_SetActivePhysicsEnvironment(PHY_IPhysicsEnvironment *environment);
PHY_IPhysicsEnvironment *DV_GetActivePhysicsEnvironment();
