/* The logic of one converted object: its game properties, then (once every game object of the
 * scene exists) its actuators, controllers and sensors, in that order, so that each link's
 * target is converted before the link is made. Brick kinds this engine has no class for are
 * left out with one line naming them; the rest of the object's logic still works. */
#pragma once

class DV_DravelEngine;
class DV_GameObject;
class DV_QuorvixSceneConverter;
class DV_Scene;
class RAS_ICanvas;
class SCA_IController;
class SCA_LogicManager;
class SCA_TimeEventManager;
struct Object;
struct bController;

void QV_ConvertGameProperties(Object *ob, DV_GameObject *object,
                              SCA_TimeEventManager *time_manager, DV_Scene *scene,
                              bool is_in_active_layer);
void QV_ConvertActuatorBricks(const char *document_path, Object *ob, DV_GameObject *object,
                              SCA_LogicManager *logic, DV_Scene *scene, DV_DravelEngine *engine,
                              int active_layers, bool is_in_active_layer, RAS_ICanvas *canvas,
                              DV_QuorvixSceneConverter *converter);
void QV_ConvertControllerBricks(Object *ob, DV_GameObject *object, SCA_LogicManager *logic,
                                int active_layers, bool is_in_active_layer,
                                DV_QuorvixSceneConverter *converter);
void QV_ConnectControllerOutputs(DV_QuorvixSceneConverter *converter, bController *document,
                                 SCA_IController *controller, SCA_LogicManager *logic);
void QV_ConvertSensorBricks(Object *ob, DV_GameObject *object, SCA_LogicManager *logic,
                            DV_Scene *scene, DV_DravelEngine *engine, int active_layers,
                            bool is_in_active_layer, RAS_ICanvas *canvas,
                            DV_QuorvixSceneConverter *converter);

/* A seed that differs between runs and between bricks: the engine's real time mixed with a
 * value of the brick's own. */
int QV_TimeDerivedSeed(DV_DravelEngine *engine, const void *brick_settings);
