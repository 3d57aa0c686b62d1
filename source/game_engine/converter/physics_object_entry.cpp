#include "QV_GameSceneBuild.h"

void DV_ConvertPhysicsObject(DV_GameObject *, Object *, DV_Scene *, int, int,
                             DV_QuorvixSceneConverter *, bool)
{
}
