/* Writes the seeds of the game conversion's fuzz target into a folder: small game documents the
 * writer saves. "logic" holds a camera parented to a static ground, a lamp and a dynamic quad
 * mesh object with game properties of every type and logic bricks of the kinds that read texts
 * (expression controllers, property sensors of each check and property actuators, a custom 2D
 * filter with its text) beside always, delay and random ones, and an empty whose actuators add
 * an object, send a message, change state, visibility and parent and end it; "full_texts"
 * fills every text field to its end with expressions nested deep; "camera_only" is a scene
 * with nothing but its camera. */
#include "QVO_datablocks.h"
#include "QVO_writefile.h"

#include "QKE_customdata.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_lamp_camera.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QKE_text.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "logic_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "property_types.h"
#include "scene_types.h"
#include "text_types.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <type_traits>

namespace
{

/* A brick of the type at the end of list; controllers in the first state. */
template <typename Brick> Brick *brick(ListBase *list, const char *name, short type)
{
  Brick *made = MEM_calloc_struct<Brick>("seed brick");
  std::snprintf(made->name, sizeof(made->name), "%s", name);
  made->type = type;
  if constexpr (std::is_same_v<Brick, bController>) {
    made->state_mask = 1;
  }
  QVI_list_push_back(list, made);
  return made;
}

/* The brick's own settings record, zeroed. */
template <typename Settings, typename Brick> Settings *settings(Brick *owner)
{
  Settings *made = MEM_calloc_struct<Settings>("seed brick settings");
  owner->data = made;
  return made;
}

template <typename Brick, typename Settings> struct BrickWith {
  Brick *brick;
  Settings *data;
};

/* A brick at the end of list with its settings record. */
template <typename Brick, typename Settings>
BrickWith<Brick, Settings> brick_with(ListBase *list, const char *name, short type)
{
  Brick *made = brick<Brick>(list, name, type);
  return {made, settings<Settings>(made)};
}

template <typename Brick, typename Target>
void link_bricks(Brick *brick, std::initializer_list<Target *> targets)
{
  brick->totlinks = short(targets.size());
  brick->links = MEM_calloc_array<Target *>(targets.size(), "seed brick links");
  int i = 0;
  for (Target *target : targets) {
    brick->links[i++] = target;
  }
}

/* The text of a fixed field filled to its end, without a terminating zero. */
template <size_t N> void fill_field(char (&field)[N], const std::string &text)
{
  std::memset(field, ' ', N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}

template <size_t N> void set_field(char (&field)[N], const char *text)
{
  std::snprintf(field, N, "%s", text);
}

bProperty *add_property(Object *ob, const char *name, short type)
{
  bProperty *prop = MEM_calloc_struct<bProperty>("bProperty");
  std::snprintf(prop->name, sizeof(prop->name), "%s", name);
  QVI_list_push_back(&ob->prop, prop);
  prop->type = type;
  if (type == GPROP_STRING) {
    prop->poin = MEM_alloc_block_zeroed(GPROP_STRING_LEN, "property string");
  }
  else {
    prop->poin = &prop->data;
  }
  return prop;
}

void set_float(bProperty *prop, float value)
{
  std::memcpy(&prop->data, &value, sizeof(value));
}

/* A quad in the z = 0 plane. */
Mesh *quad_mesh()
{
  Mesh *me = QKE_mesh_create("Quad");
  me->totvert = 4;
  me->totface = 1;
  MVert *mv = static_cast<MVert *>(
      CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
  const float cos[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; i++) {
    mv[i].co[0] = cos[i][0];
    mv[i].co[1] = cos[i][1];
  }
  MFace *mf = static_cast<MFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
  mf->v1 = 0;
  mf->v2 = 1;
  mf->v3 = 2;
  mf->v4 = 3;
  QKE_mesh_refresh_layer_pointers(me);
  return me;
}

void name_object(Object *ob, const char *name)
{
  std::snprintf(ob->id.name + 2, sizeof(ob->id.name) - 2, "%s", name);
}

/* A mesh object of its own quad; name null keeps the default one. */
Object *quad_object(Scene *scene, const char *name)
{
  Object *ob = QKE_object_add_of_type(scene, OB_MESH);
  QKE_object_mesh_assign(ob, quad_mesh());
  if (name) {
    name_object(ob, name);
  }
  return ob;
}

Object *camera_and_lamp(Scene *scene)
{
  Object *cam = QKE_object_add_of_type(scene, OB_CAMERA);
  cam->data = QKE_camera_create("Camera");
  cam->loc[2] = 5.0f;
  scene->camera = cam;
  Object *lamp = QKE_object_add_of_type(scene, OB_LAMP);
  lamp->data = QKE_lamp_create("Lamp");
  lamp->loc[2] = 3.0f;
  /* A static ground the camera is parented to. */
  Object *ground = quad_object(scene, nullptr);
  ground->gameflag |= 0x10000;
  ground->size[0] = ground->size[1] = 10.0f;
  cam->parent = ground;
  return cam;
}

struct Texts {
  const char *expression;
  const char *value;
  const char *maximum;
  const char *assigned;
  const char *added;
};

/* The game object: properties health (int), speed (float), name (string), dead (bool), clock
 * (timer), and the bricks that read the texts. */
void game_object(Scene *scene, Object *camera, const Texts &texts, bool fill)
{
  Object *ob = quad_object(scene, "Hero");
  /* A dynamic rigid body, so its physics settings are converted too. */
  ob->gameflag |= 0x10000 | 0x400 | 0x4 | 0x1;
  ob->mass = 1.0f;
  add_property(ob, "health", GPROP_INT)->data = 12;
  set_float(add_property(ob, "speed", GPROP_FLOAT), 2.5f);
  std::strcpy(static_cast<char *>(add_property(ob, "name", GPROP_STRING)->poin), "Hero");
  add_property(ob, "dead", GPROP_BOOL)->data = 0;
  set_float(add_property(ob, "clock", GPROP_TIMER), 0.5f);

  bSensor *always = brick<bSensor>(&ob->sensors, "Always", SENS_ALWAYS);
  auto [inside, interval] = brick_with<bSensor, bPropertySensor>(&ob->sensors, "Inside",
                                                                  SENS_PROPERTY);
  interval->type = 3;
  set_field(interval->name, "health");
  auto [named, equal] = brick_with<bSensor, bPropertySensor>(&ob->sensors, "Named",
                                                              SENS_PROPERTY);
  set_field(equal->name, "name");
  set_field(equal->value, "Hero");
  auto [later, delay] = brick_with<bSensor, bDelaySensor>(&ob->sensors, "Later", SENS_DELAY);
  delay->delay = 1;
  delay->duration = 2;
  auto [chance, chances] = brick_with<bSensor, bRandomSensor>(&ob->sensors, "Chance",
                                                             SENS_RANDOM);
  chances->seed = 7;

  auto [expr, expression] = brick_with<bController, bExpressionCont>(
      &ob->controllers, "Expr", CONT_EXPRESSION);
  bController *both = brick<bController>(&ob->controllers, "Both", CONT_LOGIC_AND);
  bController *either = brick<bController>(&ob->controllers, "Either", CONT_LOGIC_XOR);

  auto [assign, assigned] = brick_with<bActuator, bPropertyActuator>(&ob->actuators, "Assign",
                                                                     ACT_PROPERTY);
  set_field(assigned->name, "health");
  auto [add, added] = brick_with<bActuator, bPropertyActuator>(&ob->actuators, "Add",
                                                               ACT_PROPERTY);
  added->type = 1;
  set_field(added->name, "speed");
  added->ob = camera;
  auto [dice, dice_data] = brick_with<bActuator, bRandomActuator>(&ob->actuators, "Dice",
                                                                  ACT_RANDOM);
  dice_data->seed = 3;
  dice_data->distribution = 3;
  dice_data->int_arg_1 = 1;
  dice_data->int_arg_2 = 6;
  set_field(dice_data->propname, "health");
  auto [filter, filter_data] = brick_with<bActuator, bTwoDFilterActuator>(
      &ob->actuators, "Filter", ACT_2DFILTER);
  filter_data->type = 12;
  filter_data->text = QKE_text_add_empty("Filter.glsl");
  QKE_text_write(filter_data->text, "uniform sampler2D bgl_RenderedTexture;\n"
                                    "void main() { gl_FragColor = vec4(1.0); }\n");

  const auto text = [fill](auto &field, const char *value) {
    if (fill) {
      fill_field(field, value);
    }
    else {
      set_field(field, value);
    }
  };
  text(expression->str, texts.expression);
  text(interval->value, texts.value);
  text(interval->maxvalue, texts.maximum);
  text(assigned->value, texts.assigned);
  text(added->value, texts.added);

  link_bricks<bSensor, bController>(always, {expr, both});
  link_bricks<bSensor, bController>(inside, {expr});
  link_bricks<bSensor, bController>(named, {both, either});
  link_bricks<bSensor, bController>(later, {either});
  link_bricks<bSensor, bController>(chance, {either});
  link_bricks<bController, bActuator>(expr, {assign, add});
  link_bricks<bController, bActuator>(both, {dice});
  link_bricks<bController, bActuator>(either, {filter, add});
}

/* An empty whose always sensor runs, through a message sensor and an AND, the actuators that
 * change the scene: adding an object of a hidden layer, a message to the hero, state,
 * visibility and parent changes, and its own end. */
void spawner(Scene *scene, Object *ground)
{
  Object *spawn = quad_object(scene, "Spawn");
  spawn->lay = 2;
  add_property(spawn, "age", GPROP_INT)->data = 1;

  Object *ob = QKE_object_add_of_type(scene, OB_EMPTY);
  name_object(ob, "Spawner");
  bSensor *always = brick<bSensor>(&ob->sensors, "Always", SENS_ALWAYS);
  auto [heard, hearing] = brick_with<bSensor, bMessageSensor>(&ob->sensors, "Heard",
                                                              SENS_MESSAGE);
  set_field(hearing->subject, "hello");
  bController *both = brick<bController>(&ob->controllers, "Both", CONT_LOGIC_OR);

  auto [add, added] = brick_with<bActuator, bEditObjectActuator>(&ob->actuators, "Add",
                                                                 ACT_EDIT_OBJECT);
  added->ob = spawn;
  added->time = 10;
  added->linVelocity[2] = 1.0f;
  auto [tell, message] = brick_with<bActuator, bMessageActuator>(&ob->actuators, "Tell",
                                                                 ACT_MESSAGE);
  set_field(message->toPropName, "Hero");
  set_field(message->subject, "hello");
  set_field(message->body, "hi");
  auto [state, states] = brick_with<bActuator, bStateActuator>(&ob->actuators, "State",
                                                               ACT_STATE);
  states->type = 1;
  states->mask = 2;
  auto [hide, visibility] = brick_with<bActuator, bVisibilityActuator>(&ob->actuators, "Hide",
                                                                       ACT_VISIBILITY);
  visibility->flag = 0x1 | 0x2;
  auto [parent, parenting] = brick_with<bActuator, bParentActuator>(&ob->actuators, "Parent",
                                                                    ACT_PARENT);
  parenting->ob = ground;
  auto [end, ending] = brick_with<bActuator, bEditObjectActuator>(&ob->actuators, "End",
                                                                  ACT_EDIT_OBJECT);
  ending->type = 1;

  link_bricks<bSensor, bController>(always, {both});
  link_bricks<bSensor, bController>(heard, {both});
  link_bricks<bController, bActuator>(both, {add, tell, state, hide, parent, end});
}

bool write_document(const std::string &path)
{
  const bool ok = QVO_write_file(QKE_globals.main, path.c_str(), 0, nullptr) == 1;
  if (!ok) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
  }
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  return ok;
}

std::string nested(int depth, const char *inner)
{
  return std::string(size_t(depth), '(') + inner + std::string(size_t(depth), ')');
}

} // namespace

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  QKE_kernel_init();
  QKE_geometry_register_types();
  QKE_mesh_register_types();
  QVO_register_datablock_types();
  bool ok = true;

  QKE_globals_init();
  Scene *scene = QKE_scene_add("Game");
  Object *camera = camera_and_lamp(scene);
  game_object(scene, camera,
              {"health > 10 AND NOT dead OR IF(speed > 2.0, TRUE, FALSE)", "0", "health + 100",
               "health + 1", "0.5e1 / 2"},
              false);
  spawner(scene, camera->parent);
  ok &= write_document(folder + "/logic.quorv");

  QKE_globals_init();
  scene = QKE_scene_add("Texts");
  const std::string deep = nested(60, "health");
  game_object(scene, camera_and_lamp(scene),
              {deep.c_str(), "\"open string with , and (", nested(15, "-1").c_str(),
               "IF(dead, 1, name + \"x\")", "-.5E+3 * 1e99999"},
              true);
  ok &= write_document(folder + "/full_texts.quorv");

  QKE_globals_init();
  camera_and_lamp(QKE_scene_add("Empty"));
  ok &= write_document(folder + "/camera_only.quorv");
  return ok ? 0 : 1;
}
