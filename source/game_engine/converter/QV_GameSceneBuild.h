/* Filling an empty game scene from its document scene: settings, one game object per document
 * object of the scene and its background sets, transforms, parenting, the active camera, and
 * the entries through which physics bodies, logic bricks and world settings arrive. */
#pragma once

class DV_DravelEngine;
class DV_GameObject;
class DV_QuorvixSceneConverter;
class DV_Scene;
class RAS_ICanvas;
class RAS_IRenderTools;
struct Main;
struct Object;
struct Scene;

void QV_BuildGameScene(Main *main, DV_Scene *scene, DV_DravelEngine *engine, int physics_type,
                       RAS_IRenderTools *render_tools, RAS_ICanvas *canvas,
                       DV_QuorvixSceneConverter *converter, bool expand_framing);
/* Null for kinds the game does not show (curves, surfaces, text, metaballs, lattices). */
DV_GameObject *QV_MakeGameObject(DV_QuorvixSceneConverter *converter, Object *ob,
                                 DV_Scene *scene, RAS_IRenderTools *render_tools);
/* The face mode of faces without texture data: 1, or 17 when the scene or a background set
 * holds a lamp. */
void QV_MarkSceneLighting(Scene *scene);
int QV_DefaultFaceMode();

/* The physics body of one converted object, in two passes: compound children in the second. */
void DV_ConvertPhysicsObject(DV_GameObject *object, Object *ob, DV_Scene *scene,
                             int active_layers, int physics_type,
                             DV_QuorvixSceneConverter *converter, bool compound_children_pass);
