/* Scene-graph controllers for document data with animation: each animated channel of the data's
 * action drives one field of the controller, which the node then owns. */
#pragma once

class DV_Camera;
class DV_GameObject;
class DV_LightObject;
class DV_QuorvixSceneConverter;
class QV_InterpolatorList;
struct AnimData;
struct Camera;
struct Lamp;
struct Material;
struct Object;

void QV_ConvertObjectCurves(Object *ob, DV_GameObject *object,
                            DV_QuorvixSceneConverter *converter);
void QV_ConvertLampCurves(Lamp *lamp, DV_LightObject *light, DV_QuorvixSceneConverter *converter);
void QV_ConvertCameraCurves(Camera *camera, DV_Camera *object,
                            DV_QuorvixSceneConverter *converter);
/* One controller per animated material of the object's slots; with several slots each drives
 * the game materials whose name hash is its key. */
void QV_ConvertMaterialCurves(Object *ob, DV_GameObject *object,
                              DV_QuorvixSceneConverter *converter);
void QV_ConvertMaterialCurve(Material *material, unsigned int key, DV_GameObject *object,
                             DV_QuorvixSceneConverter *converter);
/* The converter's list for adt, made and registered on first use. */
QV_InterpolatorList *QV_GetInterpolatorList(DV_QuorvixSceneConverter *converter, AnimData *adt);
