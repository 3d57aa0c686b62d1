/* Scripts as a careless or hostile writer would write them, each its own program run: references
 * kept past their data, values that contain themselves, out-of-range numbers and strings the
 * data cannot hold. Every case must end in a script error, never in freed memory. */
#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Fixture that gives each test a folder with the startup document in it as doc.quorv. Each call of
// run() starts the program anew, so objects, modes and names from one case do not reach the next;
// what does carry over within a test is the files in folder, which the text module test relies on.
// In the expected strings, fails() yields a line with the exception's type and message, and say()
// a line with its values separated by spaces.
struct ScriptHostileInput : ScriptFolderTest {
  void SetUp() override
  {
    // folder belongs to the base class, so the base's set-up has to come before the copy into it.
    ScriptFolderTest::SetUp();
    std::filesystem::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  }
  /* Runs body on the startup document; the run must end normally with no block left. */
  std::string run(const std::string &body)
  {
    Outcome r;
    // The bodies count on the names cube and scene from this prelude, and on the cube being the
    // active object, since operators such as mode_set or vertex_group_add are called without
    // naming an object. Tests that call script() themselves do not get these lines and write what
    // they need into their own script.
    const std::string out = script({"doc.quorv"},
                                   "cube = qpy.data.objects['Cube']\n"
                                   "scene = qpy.context.scene\n"
                                   "scene.objects.active = cube\n" +
                                       body,
                                   &r);
    // EXPECT rather than ASSERT: after a failure here the output is still returned, so the
    // caller's comparison reports as well. A status of 0 also shows that the errors caught by
    // fails() did not turn into a failure of the whole run.
    EXPECT_EQ(r.status, 0) << r.err;
    // The program prints this text when memory blocks are left at its end, so each case that uses
    // run() checks for leaks too, whatever its own subject is.
    EXPECT_EQ(r.out.find("Error Totblock"), std::string::npos) << r.out;
    return out;
  }
};

// The line fails() gives for a kept reference to a struct whose data is gone, newline included, so
// that expected outputs can be built by putting several in a row. It is a plain character pointer:
// the first one in a sum has to be wrapped in std::string, as two pointers cannot be added.
// Wrappers of ID properties and kept vectors report other texts, which their cases spell out.
constexpr const char *freed_part = "ReferenceError: qpy_struct: the data it stands for has been "
                                   "freed or moved\n";

/* An armature object AO of armature A, active, in edit mode with one bone b. */
constexpr const char *armature_with_a_bone = "arm = qpy.data.armatures.new('A')\n"
                                             "ob = qpy.data.objects.new('AO', arm)\n"
                                             "scene.objects.link(ob)\n"
                                             "scene.objects.active = ob\n"
                                             "qpy.ops.object.mode_set(mode='EDIT')\n"
                                             "arm.edit_bones.new('b').tail = (0, 0, 1)\n";

/* A dupli list a script made belongs to its object alone: a copy of the object starts without
 * one (freeing the copy's freed the original's), and a list never freed goes with its object. */
TEST_F(ScriptHostileInput, DupliListsStayWithTheirObject)
{
  // The 0 shows that the copy starts with no list, and the name read at the end that freeing the
  // copy's list left the holder's in place. The script ends without freeing the holder's list;
  // run() would then report blocks left over if the list did not go with its object.
  EXPECT_EQ(run("group = qpy.data.groups.new('G')\n"
                "group.objects.link(cube)\n"
                "holder = qpy.data.objects.new('H', None)\n"
                "scene.objects.link(holder)\n"
                "holder.dupli_type = 'GROUP'\n"
                "holder.dupli_group = group\n"
                "holder.create_dupli_list(scene)\n"
                "copy = holder.copy()\n"
                "say(len(copy.dupli_list))\n"
                "copy.free_dupli_list()\n"
                "say(holder.dupli_list[0].object.name)\n"),
            "0\nCube\n");
}

/* A part of a block (a vertex, a modifier, a bone) freed or moved while the block lives on. */
TEST_F(ScriptHostileInput, PartsKeptPastTheirDataRaiseReferenceError)
{
  // Each body takes a reference to a part, frees or moves the part by the means users have (an
  // operator, a remove function, a mode change, an added item) and then uses the reference inside
  // fails(). The closing say() looks at the data that stays, so a case cannot pass by refusing
  // everything or by damaging the block.
  const struct {
    const char *name;
    // A string object rather than a pointer because two bodies splice armature_with_a_bone into
    // their text. That piece leaves the armature in edit mode and makes it the active object, so
    // those bodies change mode first and set the cube active again before they go on with it.
    std::string body;
    // One line for each fails(), in the order of the calls, then the line of say(). For the added
    // vertices: 8 + 100 = 108, the vertex array moved, so `v` fails as a struct and `co` as a
    // vector that lost its owner, while `face`, whose array was not touched, still reads [0, 1, 2,
    // 3]. For the spline: the new one starts with 1 point, and 1 + 3 + 10 = 14.
    std::string expected;
  } cases[] = {
      {"a vertex across edit mode",
       "v = cube.data.verts[0]\n"
       "qpy.ops.object.mode_set(mode='EDIT')\n"
       "qpy.ops.object.mode_set(mode='OBJECT')\n"
       "fails(lambda: v.co)\n"
       "say(len(cube.data.verts), cube.data.verts[0].co.x == cube.data.verts[0].co.x)\n",
       std::string(freed_part) + "8 True\n"},
      {"a vertex and its coordinate across added vertices",
       "v = cube.data.verts[7]\n"
       "co = v.co\n"
       "face = cube.data.faces[0]\n"
       "cube.data.add_geometry(100, 0, 0)\n"
       "fails(lambda: v.co)\n"
       "fails(lambda: co[0])\n"
       "say(face.verts[:], len(cube.data.verts))\n",
       std::string(freed_part) + "SystemError: vector user has become invalid\n[0, 1, 2, 3] 108\n"},
      {"a removed modifier",
       "m = cube.modifiers.new('sub', 'SUBSURF')\n"
       "cube.modifiers.remove(m)\n"
       "fails(lambda: m.name)\n"
       "fails(lambda: setattr(m, 'levels', 3))\n"
       "say(len(cube.modifiers))\n",
       std::string(freed_part) + freed_part + "0\n"},
      {"a removed constraint",
       "c = cube.constraints.new('COPY_LOCATION')\n"
       "cube.constraints.remove(0)\n"
       "fails(lambda: c.influence)\n"
       "say(len(cube.constraints))\n",
       std::string(freed_part) + "0\n"},
      {"removed uv and colour layers, a removed vertex group and particle system",
       "cube.data.add_uv_texture()\n"
       "uv = cube.data.uv_textures[0]\n"
       "face = uv.data[0]\n"
       "qpy.ops.mesh.uv_texture_remove()\n"
       "fails(lambda: uv.name)\n"
       "fails(lambda: face.uv1[:])\n"
       "cube.data.add_vertex_color()\n"
       "colour = cube.data.vertex_colors[0].data[0]\n"
       "qpy.ops.mesh.vertex_color_remove()\n"
       "fails(lambda: colour.color1[:])\n"
       "qpy.ops.object.vertex_group_add()\n"
       "group = cube.vertex_groups[0]\n"
       "qpy.ops.object.vertex_group_remove()\n"
       "fails(lambda: group.name)\n"
       "qpy.ops.object.particle_system_add()\n"
       "system = cube.particle_systems[0]\n"
       "qpy.ops.object.particle_system_remove()\n"
       "fails(lambda: system.name)\n"
       "say(len(cube.data.uv_textures), len(cube.vertex_groups), len(cube.particle_systems))\n",
       std::string(freed_part) + freed_part + freed_part + freed_part + freed_part +
           "0 0 0\n"},
      {"a removed render layer, keying set, marker and shape key",
       "qpy.ops.scene.render_layer_add()\n"
       "layer = scene.render.layers[-1]\n"
       "qpy.ops.scene.render_layer_remove()\n"
       "fails(lambda: layer.name)\n"
       "qpy.ops.anim.keying_set_add()\n"
       "ks = scene.keying_sets[-1]\n"
       "qpy.ops.anim.keying_set_remove()\n"
       "fails(lambda: ks.name)\n"
       "qpy.ops.marker.add()\n"
       "marker = scene.timeline_markers[-1]\n"
       "qpy.ops.marker.delete()\n"
       "fails(lambda: marker.name)\n"
       "qpy.ops.object.shape_key_add()\n"
       "qpy.ops.object.shape_key_add()\n"
       "block = cube.data.shape_keys.keys[-1]\n"
       "point = block.data[0]\n"
       "qpy.ops.object.shape_key_remove()\n"
       "fails(lambda: block.name)\n"
       "fails(lambda: point.co[:])\n"
       "say(len(scene.timeline_markers), len(cube.data.shape_keys.keys))\n",
       std::string(freed_part) + freed_part + freed_part + freed_part + freed_part + "0 1\n"},
      {"keys across a key insert, and a curve whose last key was deleted",
       "cube.keyframe_insert('location', frame=1)\n"
       "curve = cube.animation_data.action.fcurves[0]\n"
       "key = curve.keyframe_points[0]\n"
       "cube.keyframe_insert('location', frame=5)\n"
       "fails(lambda: key.co[:])\n"
       "say(curve.keyframe_points[1].co[0])\n"
       "cube.keyframe_delete('location', frame=5)\n"
       "cube.keyframe_delete('location', frame=1)\n"
       "fails(lambda: curve.data_path)\n"
       "say(len(cube.animation_data.action.fcurves))\n",
       std::string(freed_part) + "5.0\n" + freed_part + "0\n"},
      {"edit bones and bones across edit mode",
       "arm = qpy.data.armatures.new('A')\n"
       "ob = qpy.data.objects.new('AO', arm)\n"
       "scene.objects.link(ob)\n"
       "scene.objects.active = ob\n"
       "qpy.ops.object.mode_set(mode='EDIT')\n"
       "eb = arm.edit_bones.new('b')\n"
       "eb.tail = (0, 0, 1)\n"
       "qpy.ops.object.mode_set(mode='OBJECT')\n"
       "fails(lambda: eb.name)\n"
       "b = arm.bones[0]\n"
       "qpy.ops.object.mode_set(mode='EDIT')\n"
       "say(b.name)\n"
       "qpy.ops.object.mode_set(mode='OBJECT')\n"
       "fails(lambda: b.name)\n"
       "say([x.name for x in arm.bones])\n",
       std::string(freed_part) + "b\n" + freed_part + "['b']\n"},
      {"keys across keyframe_points.add and remove, a removed curve modifier",
       "curve = qpy.data.actions.new('Act').fcurves.new('location', 0)\n"
       "first = curve.keyframe_points.add(1.0, 2.0)\n"
       "co = first.co\n"
       "curve.keyframe_points.add(5.0, 3.0)\n"
       "fails(lambda: first.co[:])\n"
       "fails(lambda: co[0])\n"
       "second = curve.keyframe_points[1]\n"
       "curve.keyframe_points.remove(curve.keyframe_points[0])\n"
       "fails(lambda: second.co[:])\n"
       "last = curve.keyframe_points[0]\n"
       "curve.keyframe_points.remove(last)\n"
       "fails(lambda: last.co[:])\n"
       "m = curve.modifiers.new('GENERATOR')\n"
       "curve.modifiers.remove(0)\n"
       "fails(lambda: m.type)\n"
       "say(len(curve.keyframe_points), len(curve.modifiers))\n",
       std::string(freed_part) + "SystemError: vector user has become invalid\n" + freed_part +
           freed_part + freed_part + "0 0\n"},
      {"removed action groups, markers, driver variables and keying set paths",
       "act = qpy.data.actions.new('Act')\n"
       "group = act.groups.add('G')\n"
       "act.groups.remove(group)\n"
       "fails(lambda: group.name)\n"
       "pose_marker = act.pose_markers.new('P')\n"
       "act.pose_markers.remove(pose_marker)\n"
       "fails(lambda: pose_marker.name)\n"
       "marker = scene.timeline_markers.add('M')\n"
       "scene.timeline_markers.remove(marker)\n"
       "fails(lambda: marker.frame)\n"
       "driver = cube.driver_add('location', 0).driver\n"
       "var = driver.variables.new()\n"
       "driver.variables.remove(var)\n"
       "fails(lambda: var.name)\n"
       "ks = scene.add_keying_set('KS')\n"
       "path = ks.paths.add(cube, 'location')\n"
       "ks.paths.remove(path)\n"
       "fails(lambda: path.data_path)\n"
       "path = ks.paths.add(cube, 'location')\n"
       "ks.paths.clear()\n"
       "fails(lambda: path.data_path)\n"
       "say(len(act.groups), len(act.pose_markers), len(driver.variables), len(ks.paths))\n",
       std::string(freed_part) + freed_part + freed_part + freed_part + freed_part + freed_part +
           "0 0 0 0\n"},
      {"spline points across points.add, a removed spline and its points",
       "cu = qpy.data.curves.new('C', 'CURVE')\n"
       "bezier = cu.splines.new('BEZIER')\n"
       "bezier.bezier_points.add(3)\n"
       "handle = bezier.bezier_points[0]\n"
       "bezier.bezier_points.add(10)\n"
       "fails(lambda: handle.co[:])\n"
       "nurbs = cu.splines.new('NURBS')\n"
       "nurbs.points.add(4)\n"
       "point = nurbs.points[0]\n"
       "nurbs.points.add(1)\n"
       "fails(lambda: point.co[:])\n"
       "point = nurbs.points[0]\n"
       "cu.splines.remove(nurbs)\n"
       "fails(lambda: nurbs.type)\n"
       "fails(lambda: point.co[:])\n"
       "say(len(cu.splines), len(bezier.bezier_points))\n",
       std::string(freed_part) + freed_part + freed_part + freed_part + "1 14\n"},
      {"an unlinked base, a pose bone whose bone went, a game property, a text line",
       "base = scene.objects.link(qpy.data.objects.new('O', None))\n"
       "scene.objects.unlink(base.object)\n"
       "fails(lambda: base.object)\n" +
           std::string(armature_with_a_bone) +
       "qpy.ops.object.mode_set(mode='OBJECT')\n"
       "pose_bone = ob.pose.bones[0]\n"
       "qpy.ops.object.mode_set(mode='EDIT')\n"
       "arm.edit_bones.remove(arm.edit_bones[0])\n"
       "qpy.ops.object.mode_set(mode='OBJECT')\n"
       "fails(lambda: pose_bone.name)\n"
       "scene.objects.active = cube\n"
       "qpy.ops.object.game_property_new()\n"
       "prop = cube.game.properties[-1]\n"
       "qpy.ops.object.game_property_remove(index=len(cube.game.properties) - 1)\n"
       "fails(lambda: prop.name)\n"
       "text = qpy.data.texts.new('t')\n"
       "text.write('a\\nb\\n')\n"
       "line = text.lines[1]\n"
       "text.clear()\n"
       "fails(lambda: line.line)\n"
       "say(len(ob.pose.bones), len(cube.game.properties), len(text.lines))\n",
       std::string(freed_part) + freed_part + freed_part + freed_part + "0 0 1\n"},
      {"deleted strips and a meta strip its separation ended",
       "qpy.data.scenes.new('Other')\n"
       "qpy.ops.sequencer.scene_strip_add(scene='Other', frame_start=1, channel=1)\n"
       "qpy.ops.sequencer.scene_strip_add(scene='Other', frame_start=10, channel=2)\n"
       "strips = scene.sequence_editor.sequences_all\n"
       "first, second = strips[0], strips[1]\n"
       "first.selected = second.selected = True\n"
       "qpy.ops.sequencer.meta_make()\n"
       "meta = [s for s in strips if s.type == 'META'][0]\n"
       "qpy.ops.sequencer.meta_separate()\n"
       "fails(lambda: meta.name)\n"
       "say(first.name, len(strips))\n"
       "for s in strips:\n"
       "    s.selected = True\n"
       "qpy.ops.sequencer.delete()\n"
       "fails(lambda: first.name)\n"
       "fails(lambda: second.frame_start)\n"
       "say(len(strips), scene.sequence_editor.active_strip)\n",
       std::string(freed_part) + "Other 2\n" + freed_part + freed_part + "0 None\n"},
      {"a material slot across added materials, an applied modifier, cleared constraints",
       "cube.data.add_material(qpy.data.materials.new('M'))\n"
       "slot = cube.material_slots[0]\n"
       "cube.data.add_material(qpy.data.materials.new('N'))\n"
       "fails(lambda: slot.link)\n"
       "m = cube.modifiers.new('sub', 'SUBSURF')\n"
       "qpy.ops.object.modifier_apply(modifier='sub')\n"
       "fails(lambda: m.name)\n"
       "c = cube.constraints.new('COPY_LOCATION')\n"
       "qpy.ops.object.constraints_clear()\n"
       "fails(lambda: c.influence)\n"
       "say(len(cube.material_slots), len(cube.modifiers), len(cube.constraints))\n",
       std::string(freed_part) + freed_part + freed_part + "3 0 0\n"},
      {"a particle across a change of the particle count",
       "qpy.ops.object.particle_system_add()\n"
       "system = cube.particle_systems[0]\n"
       "scene.frame_current = 2\n"
       "scene.update()\n"
       "particle = system.particles[0]\n"
       "system.settings.amount = 10\n"
       "scene.frame_current = 3\n"
       "scene.update()\n"
       "fails(lambda: particle.location[:])\n"
       "say(len(system.particles))\n",
       std::string(freed_part) + "10\n"},
      {"an edge across edges made again from the faces, a removed add-on record",
       "edge = cube.data.edges[0]\n"
       "cube.data.update(calc_edges=True)\n"
       "fails(lambda: edge.verts[:])\n"
       "addons = qpy.context.user_preferences.addons\n"
       "addon = addons.new()\n"
       "addons.remove(addon)\n"
       "fails(lambda: addon.module)\n"
       "say(len(cube.data.edges), len(addons))\n",
       std::string(freed_part) + freed_part + "12 0\n"},
      {"a removed key map item, and a removed key configuration with its map and item",
       "wm = qpy.context.manager\n"
       "config = wm.add_keyconfig('Mine')\n"
       "keymap = config.add_keymap('Mine Map', space_type='EMPTY', region_type='WINDOW')\n"
       "item = keymap.items.add('object.delete', 'X', 'PRESS')\n"
       "keymap.remove_item(item)\n"
       "fails(lambda: item.idname)\n"
       "item = keymap.items.add('object.delete', 'Y', 'PRESS')\n"
       "wm.remove_keyconfig(config)\n"
       "fails(lambda: config.name)\n"
       "fails(lambda: keymap.name)\n"
       "fails(lambda: item.idname)\n"
       "say(len(wm.keyconfigs))\n",
       std::string(freed_part) + freed_part + freed_part + freed_part + "0\n"},
      {"a removed bone group and a removed point cache",
       std::string(armature_with_a_bone) +
       "qpy.ops.object.mode_set(mode='POSE')\n"
       "qpy.ops.pose.group_add()\n"
       "group = ob.pose.bone_groups[0]\n"
       "qpy.ops.pose.group_remove()\n"
       "fails(lambda: group.name)\n"
       "qpy.ops.object.mode_set(mode='OBJECT')\n"
       "scene.objects.active = cube\n"
       "qpy.ops.object.particle_system_add()\n"
       "system = cube.particle_systems[0]\n"
       "qpy.ops.ptcache.add({'point_cache': system.point_cache})\n"
       "cache = system.point_cache\n"
       "qpy.ops.ptcache.remove({'point_cache': cache})\n"
       "fails(lambda: cache.name)\n"
       "say(len(ob.pose.bone_groups), system.point_cache.name)\n",
       std::string(freed_part) + freed_part + "0 \n"},
      {"removed logic bricks",
       "qpy.ops.logic.sensor_add(type='ALWAYS')\n"
       "qpy.ops.logic.controller_add(type='LOGIC_AND')\n"
       "qpy.ops.logic.actuator_add(type='PROPERTY')\n"
       "game = cube.game\n"
       "sensor, controller, actuator = game.sensors[-1], game.controllers[-1], game.actuators[-1]\n"
       "qpy.ops.logic.sensor_remove({'sensor': sensor})\n"
       "qpy.ops.logic.controller_remove({'controller': controller})\n"
       "qpy.ops.logic.actuator_remove({'actuator': actuator})\n"
       "fails(lambda: sensor.name)\n"
       "fails(lambda: controller.name)\n"
       "fails(lambda: actuator.name)\n"
       "say(len(game.sensors), len(game.controllers), len(game.actuators))\n",
       std::string(freed_part) + freed_part + freed_part + "0 0 0\n"},
      {"a vertex weight whose group was removed",
       "qpy.ops.object.vertex_group_add()\n"
       "qpy.ops.object.mode_set(mode='EDIT')\n"
       "qpy.ops.mesh.select_all(action='SELECT')\n"
       "qpy.ops.object.vertex_group_assign()\n"
       "qpy.ops.object.mode_set(mode='OBJECT')\n"
       "weight = cube.data.verts[0].groups[0]\n"
       "qpy.ops.object.vertex_group_remove()\n"
       "fails(lambda: weight.weight)\n"
       "say(len(cube.data.verts[0].groups))\n",
       std::string(freed_part) + "0\n"},
      {"a deleted metaball element",
       "qpy.ops.object.metaball_add(type='MBALL_BALL')\n"
       "ball = qpy.context.active_object.data\n"
       "qpy.ops.object.mode_set(mode='OBJECT')\n"
       "element = ball.elements[0]\n"
       "qpy.ops.object.mode_set(mode='EDIT')\n"
       "qpy.ops.mball.delete_metaelems()\n"
       "qpy.ops.object.mode_set(mode='OBJECT')\n"
       "fails(lambda: element.location[:])\n"
       "say(len(ball.elements))\n",
       std::string(freed_part) + "0\n"},
      {"dupli list items across free_dupli_list and a second create_dupli_list",
       "group = qpy.data.groups.new('G')\n"
       "group.objects.link(cube)\n"
       "holder = qpy.data.objects.new('H', None)\n"
       "scene.objects.link(holder)\n"
       "holder.dupli_type = 'GROUP'\n"
       "holder.dupli_group = group\n"
       "holder.create_dupli_list(scene)\n"
       "dupli = holder.dupli_list[0]\n"
       "holder.free_dupli_list()\n"
       "fails(lambda: dupli.object)\n"
       "holder.create_dupli_list(scene)\n"
       "dupli = holder.dupli_list[0]\n"
       "holder.create_dupli_list(scene)\n"
       "fails(lambda: dupli.matrix[0][0])\n"
       "say(holder.dupli_list[0].object.name)\n"
       "holder.free_dupli_list()\n",
       std::string(freed_part) + freed_part + "Cube\n"},
      {"a shape key point across edit mode",
       "qpy.ops.object.shape_key_add()\n"
       "point = cube.data.shape_keys.keys[0].data[0]\n"
       "qpy.ops.object.mode_set(mode='EDIT')\n"
       "qpy.ops.object.mode_set(mode='OBJECT')\n"
       "fails(lambda: point.co[:])\n"
       "say(len(cube.data.shape_keys.keys[0].data))\n",
       std::string(freed_part) + "8\n"},
  };
  // The cases share one comparison, so the trace is what tells in a failure message which of them
  // went wrong. A failed case does not stop the ones after it.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.body), c.expected);
  }
}

/* The animation evaluator walks a driver and its curve around the driver's expression: an
 * expression that removed them, their block or other data the walk reaches freed memory under
 * it. Such calls fail the driver instead, and everything stays. */
TEST_F(ScriptHostileInput, DriverExpressionsCannotFreeWhatIsBeingEvaluated)
{
  // Each row is one call a driver expression might make on data that the evaluation is using at
  // that moment. `refused` is the name under which the error reports the call; it can differ from
  // how the expression wrote it, as with object.delete, reported as OBJECT_OT_delete.
  const struct {
    const char *name;
    // The expression is pasted between double quotes in the script, so it may use single quotes
    // but no double ones. ` or 1.0` is added after it: a call that went through and returned None
    // would make the driver's value 1.0 and move the cube, which the check of its location would
    // show.
    const char *expression;
    const char *refused;
  } cases[] = {
      {"its own driver", "qpy.data.objects['Cube'].driver_remove('location', 0)",
       "qpy_struct.driver_remove()"},
      {"its block's animation data", "qpy.data.objects['Cube'].animation_data_clear()",
       "Object.animation_data_clear()"},
      {"its variable",
       "qpy.data.objects['Cube'].animation_data.drivers[0].driver.variables.remove(v)",
       "ChannelDriverVariables.remove()"},
      {"its object, unlinked", "qpy.context.scene.objects.unlink(qpy.data.objects['Cube'])",
       "SceneObjects.unlink()"},
      {"its object, deleted by an operator", "qpy.ops.object.delete()",
       "qpy.ops.OBJECT_OT_delete()"},
      {"the evaluation, again", "qpy.context.scene.update()", "Scene.update()"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Outcome r;
    // Calls script() itself because the program needs -Y, the option that allows documents'
    // scripts. The cube is made active and selected so that object.delete would have something to
    // delete. The frame is changed before scene.update() so that the driver is evaluated with the
    // expression in place.
    const std::string out = script({"-Y", "doc.quorv"},
                                   std::string("scene = qpy.context.scene\n"
                                               "cube = qpy.data.objects['Cube']\n"
                                               "scene.objects.active = cube\n"
                                               "cube.selected = True\n"
                                               "d = cube.driver_add('location', 0)\n"
                                               "d.driver.type = 'SCRIPTED'\n"
                                               "d.driver.variables.new().name = 'v'\n"
                                               "d.driver.expression = \"") +
                                       c.expression +
                                       " or 1.0\"\n"
                                       "scene.frame_current = 2\n"
                                       "scene.update()\n"
                                       "say(len(cube.animation_data.drivers), "
                                       "len(d.driver.variables), len(scene.objects), "
                                       "d.driver.invalid, cube.location.x)\n",
                                   &r);
    // One driver, one variable and three objects (Camera, Cube, Lamp) are still there, the driver
    // is marked invalid, and the cube's x is still 0.0, so the failed expression gave it no value.
    EXPECT_EQ(out, "1 1 3 True 0.0\n");
    // The error is raised during the evaluation, not in a call the script could wrap in fails(),
    // so it is looked for in the error stream, while the script goes on and the run ends with
    // status 0.
    EXPECT_NE(r.err.find(std::string("RuntimeError: ") + c.refused +
                         ": not callable from a driver expression"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Error Totblock"), std::string::npos) << r.out;
  }
}

/* Script code that runs in the middle of a call (a poll, a value's __float__ or __index__, a
 * sequence's items) and frees what the call is about to use: the call ends in an error and
 * writes nothing. */
TEST_F(ScriptHostileInput, CodeRunMidCallThatFreesItsTargetWritesNothing)
{
  // In each body a small class or a poll does the damage at the moment the program asks it for a
  // value. The program therefore has to look at its target again after the script code returns and
  // before it writes; a check made just at the start of the call would pass, since the target
  // still exists then.
  const struct {
    const char *name;
    // The say() after the call shows the state the damage left and that nothing was added to it.
    // In the vertex case 10 new vertices move the array: there are 8 + 10 = 18, and vertex 0 is
    // still unselected although __index__ returned 1. In the object case the fourth object is
    // removed, which leaves the 3 of the startup document. The array's items remove the modifier
    // once, guarded by the length test, and go on giving values.
    const char *body;
    std::string expected;
  } cases[] = {
      {"a poll that unregisters its operator",
       "class P(qpy.types.Operator):\n"
       "    qv_idname = 'object.poll_gone'\n"
       "    qv_label = 'P'\n"
       "    def poll(cls, context):\n"
       "        qpy.types.unregister(P)\n"
       "        return True\n"
       "    def execute(self, context):\n"
       "        return {'FINISHED'}\n"
       "qpy.types.register(P)\n"
       "fails(lambda: qpy.ops.object.poll_gone())\n",
       "SystemError: Calling operator \"qpy.ops.OBJECT_OT_poll_gone\" error, could not be found\n"},
      {"a keyword whose __index__ unregisters the operator",
       "class K(qpy.types.Operator):\n"
       "    qv_idname = 'object.keyword_gone'\n"
       "    qv_label = 'K'\n"
       "    v = qpy.props.IntProperty(default=3)\n"
       "    def execute(self, context):\n"
       "        return {'FINISHED'}\n"
       "qpy.types.register(K)\n"
       "class Gone:\n"
       "    def __index__(self):\n"
       "        qpy.types.unregister(K)\n"
       "        return 7\n"
       "fails(lambda: qpy.ops.object.keyword_gone(v=Gone()))\n",
       "ReferenceError: Converting py args to operator properties data was freed while the value "
       "was converted, nothing was written\n"},
      {"a float whose __float__ removes the object",
       "ob = qpy.data.objects.new('F', None)\n"
       "scene.objects.link(ob)\n"
       "class Gone:\n"
       "    def __float__(self):\n"
       "        scene.objects.unlink(ob)\n"
       "        qpy.data.objects.remove(ob)\n"
       "        return 1.0\n"
       "fails(lambda: setattr(ob, 'empty_draw_size', Gone()))\n"
       "say(len(qpy.data.objects))\n",
       "ReferenceError: qpy_struct: item.attr = val: data was freed while the value was "
       "converted, nothing was written\n3\n"},
      {"an array whose items remove the modifier",
       "m = cube.modifiers.new('a', 'ARRAY')\n"
       "class Items:\n"
       "    def __len__(self):\n"
       "        return 3\n"
       "    def __getitem__(self, i):\n"
       "        if i >= 3:\n"
       "            raise IndexError\n"
       "        if len(cube.modifiers):\n"
       "            cube.modifiers.remove(m)\n"
       "        return 1.0\n"
       "fails(lambda: setattr(m, 'relative_offset_displacement', Items()))\n"
       "say(len(cube.modifiers))\n",
       "ReferenceError: qpy_struct: item.attr = val: data was freed while the value was "
       "converted, nothing was written\n0\n"},
      {"a flag whose __index__ moves the vertex",
       "v = cube.data.verts[0]\n"
       "class Moves:\n"
       "    def __index__(self):\n"
       "        cube.data.add_geometry(10, 0, 0)\n"
       "        return 1\n"
       "fails(lambda: setattr(v, 'selected', Moves()))\n"
       "say(len(cube.data.verts), cube.data.verts[0].selected)\n",
       "ReferenceError: qpy_struct: item.attr = val: data was freed while the value was "
       "converted, nothing was written\n18 False\n"},
      {"an ID property item whose __float__ deletes the property",
       "cube['a'] = [1.0, 2.0]\n"
       "numbers = cube['a']\n"
       "class Gone:\n"
       "    def __float__(self):\n"
       "        del cube['a']\n"
       "        return 1.0\n"
       "fails(lambda: numbers.__setitem__(0, Gone()))\n"
       "say('a' in cube)\n",
       "ReferenceError: Quorvix IDArray: the data it stands for has been freed or moved\n"
       "False\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // For bodies without a say(), the error line is the whole expected output, so a call that went
    // through or printed anything more fails the comparison.
    EXPECT_EQ(run(c.body), c.expected);
  }
}

/* ID properties deleted or replaced under a wrapper the script kept. */
TEST_F(ScriptHostileInput, PropertiesKeptPastTheirDataRaiseReferenceError)
{
  // Deleting `grp` frees the whole tree under it, so both the inner group and the array inside
  // that fail, each under the name of its own wrapper type. Storing a string over `arr` frees the
  // array just as deleting would. pop() gives back a plain dict, {'z': 1}, that can still be
  // printed, while the wrapper `g` taken before it is dead. The keys left are `arr`, now a string,
  // and `g`, whose group lost its one entry.
  EXPECT_EQ(run("cube['grp'] = {'a': {'b': [1, 2, 3]}}\n"
                "inner = cube['grp']['a']\n"
                "numbers = inner['b']\n"
                "del cube['grp']\n"
                "fails(lambda: inner['b'])\n"
                "fails(lambda: numbers[0])\n"
                "cube['arr'] = [1, 2, 3]\n"
                "arr = cube['arr']\n"
                "cube['arr'] = 'replaced'\n"
                "fails(lambda: len(arr))\n"
                "cube['g'] = {'x': {'z': 1}}\n"
                "g = cube['g']['x']\n"
                "say(cube['g'].pop('x'))\n"
                "fails(lambda: g.keys())\n"
                "say(sorted(cube.keys()))\n"),
            "ReferenceError: Quorvix IDProperty: the data it stands for has been freed or moved\n"
            "ReferenceError: Quorvix IDArray: the data it stands for has been freed or moved\n"
            "ReferenceError: Quorvix IDArray: the data it stands for has been freed or moved\n"
            "{'z': 1}\n"
            "ReferenceError: Quorvix IDProperty: the data it stands for has been freed or moved\n"
            "['arr', 'g']\n");
}

/* Values an ID property cannot hold are refused, not stored cut or wrapped. */
TEST_F(ScriptHostileInput, IDPropertyValuesItCannotHoldAreRefused)
{
  // The first two values contain themselves, once through a dict and once through a list, so a
  // walk with no depth limit would not end. The integers sit just past the range: 2**31 is one
  // above the largest value and -2**31 - 1 one below the smallest, and the list and the dict show
  // that nested items are checked as well. 2**63 and 2**64 do not fit a signed 64-bit integer
  // either, and get the same message. The last assignment stores both ends of the range,
  // 2147483647 and -2147483648, unchanged.
  EXPECT_EQ(run("loop = {}\n"
                "loop['self'] = loop\n"
                "chain = [{}]\n"
                "chain[0]['up'] = chain\n"
                "for v in (loop, chain, 2**31, -2**31 - 1, 2**64, [1, 2**40], {'a': 2**63},\n"
                "          'a\\x00b'):\n"
                "    fails(lambda: cube.__setitem__('k', v))\n"
                "cube['k'] = [2**31 - 1, -2**31]\n"
                "say(list(cube['k']), 'k' in cube)\n"),
            "KeyError: the value is nested too deeply for an ID property (or contains itself)\n"
            "KeyError: the value is nested too deeply for an ID property (or contains itself)\n"
            "KeyError: ID property ints are limited to 32 bits\n"
            "KeyError: ID property ints are limited to 32 bits\n"
            "KeyError: ID property ints are limited to 32 bits\n"
            "KeyError: ID property ints are limited to 32 bits\n"
            "KeyError: ID property ints are limited to 32 bits\n"
            "KeyError: ID property strings cannot contain null characters\n"
            "[2147483647, -2147483648] True\n");
}

/* A string property holds a C string: a null inside is refused rather than cutting a name or a
 * path short, and names cut to their limit keep whole characters. */
TEST_F(ScriptHostileInput, StringsAreRefusedOrCutWhole)
{
  EXPECT_EQ(run("import os\n"
                "fails(lambda: setattr(cube, 'name', 'a\\x00b'))\n"
                "fails(lambda: setattr(cube, 'name', '\\udc80'))\n"
                "path = os.path.abspath('x\\x00y.quorv')\n"
                "fails(lambda: qpy.ops.wm.save_mainfile(path=path))\n"
                "say(cube.name, os.path.exists('x'))\n"
                "cube.name = '\\u00e9' * 12\n"
                "say(cube.name)\n"
                "say(qpy.data.materials.new('\\U0001F600' * 6).name)\n"
                "say(qpy.data.materials.new('\\U0001F600' * 6).name)\n"),
            "ValueError: qpy_struct: item.attr = val: Object.name expected a string without null "
            "characters\n"
            "ValueError: qpy_struct: item.attr = val: Object.name expected a string that can be "
            "written as UTF-8\n"
            "ValueError: Converting py args to operator properties WM_OT_save_mainfile.path "
            "expected a string without null characters\n"
            "Cube False\n"
            "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\n"
            "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\n"
            "\U0001F600\U0001F600\U0001F600\U0001F600\n");
}

/* Text longer than the fixed field that stores it is cut between characters, so that it reads
 * back as the start of what was written; a cut inside a character left bytes that no read could
 * decode. */
TEST_F(ScriptHostileInput, TextLongerThanItsFieldIsCutBetweenCharacters)
{
  // Each row writes a value far longer than its field through a property and reads it back. The
  // values are made of characters of 2 or 4 bytes, one row with a single-byte letter between them,
  // so that the end of the field falls inside a character.
  const struct {
    const char *name;
    // A Python expression that gives the object holding the property. It has to fit into one
    // assignment, so rows that must first run an operator put the call and the wanted item into a
    // tuple and pick the item by its index: Python evaluates the members from left to right, and
    // the item exists by the time it is looked up.
    const char *owner;
    const char *property;
    const char *value;
    // Bytes kept, characters kept, and whether the result is the start of the value. For the file
    // name, 79 pairs of 1 + 2 bytes make 237, one more `a` makes 238, and the next letter would
    // need bytes 239 and 240; that is 79 * 2 + 1 = 159 characters. For the stamp note, 39
    // characters of 4 bytes make 156, and a fortieth would reach 160.
    const char *expected;
  } cases[] = {
      {"an image's file name", "qpy.data.images.new('I', 4, 4)", "filename_raw",
       "'a\u00e9' * 1000", "238 159 True\n"},
      {"the render output", "scene.render", "output_path", "'\u00e9' * 100", "158 79 True\n"},
      {"a stamp note", "scene.render", "stamp_note_text", "'\U0001F600' * 100", "156 39 True\n"},
      {"a render layer's name", "scene.render.layers[0]", "name", "'\u00e9' * 100",
       "30 15 True\n"},
      {"a game property's name", "(qpy.ops.object.game_property_new(), cube.game.properties[-1])[1]",
       "name", "'\u00e9' * 100", "30 15 True\n"},
      {"a strip's name",
       "(qpy.data.scenes.new('O'), qpy.ops.sequencer.scene_strip_add(scene='O', frame_start=1, "
       "channel=1), scene.sequence_editor.sequences_all[0])[2]",
       "name", "'\u00e9' * 100", "20 10 True\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Reading the property back is part of the test: bytes cut inside a character could not be
    // decoded, and the script would stop there. startswith() then rules out a text of the right
    // length with other characters in it.
    EXPECT_EQ(run(std::string("owner = ") + c.owner + "\nvalue = " + c.value + "\nowner." +
                  c.property + " = value\nnow = owner." + c.property +
                  "\nsay(len(now.encode()), len(now), value.startswith(now))\n"),
              c.expected);
  }
}

/* A name handed to a function that makes an item is cut to the item's field between characters
 * too. */
TEST_F(ScriptHostileInput, NamesGivenToNewItemsAreCutBetweenCharacters)
{
  // Covers the functions that take a name and store it on the new item themselves, a path separate
  // from assigning to a property of an existing item.
  const struct {
    // An expression that makes the item from `value` and gives the stored text. The strip row
    // chains its steps with `and`: each step is a list with items in it, which counts as true, so
    // Python goes on to the next one and the last operand is the result. It names two strips alike
    // and drops what follows the last dot of the second one's name, so that the rest can be
    // compared with the value.
    const char *made;
    // Bytes kept out of 400, with 2 bytes to a letter: 30 is 15 letters, 62 is 31, 238 is 119. The
    // key map item keeps 52 because the internal prefix OBJECT_OT_ takes 10 bytes of the same
    // field, 10 + 52 = 62; [7:] then removes `object.`, the form in which the prefix reads back.
    const char *expected;
  } cases[] = {
      {"cube.modifiers.new(value, 'SUBSURF').name", "30 True\n"},
      {"cube.add_vertex_group(value).name", "30 True\n"},
      {"qpy.data.actions.new('A').groups.add(value).name", "62 True\n"},
      {"qpy.data.actions.new('A').pose_markers.new(value).name", "62 True\n"},
      {"scene.timeline_markers.add(value).name", "62 True\n"},
      {"scene.add_keying_set(value).name", "62 True\n"},
      {"qpy.context.manager.add_keyconfig(value).name", "62 True\n"},
      {"qpy.data.images.new(value, 4, 4).filename", "238 True\n"},
      {"qpy.context.manager.add_keyconfig('K').add_keymap(value, space_type='EMPTY', "
       "region_type='WINDOW').name",
       "62 True\n"},
      /* Key map items keep the operator's name in its internal form (OBJECT_OT_...). */
      {"qpy.context.manager.add_keyconfig('K').add_keymap('M', space_type='EMPTY', "
       "region_type='WINDOW').items.add('object.' + value, 'X', 'PRESS').idname[7:]",
       "52 True\n"},
      {"scene.add_keying_set('KS').paths.add(cube, 'location', 0, 'NAMED', value).group",
       "62 True\n"},
      {"cube.add_shape_key(value).name", "30 True\n"},
      /* A strip's name is made unique in the visible part of its field. */
      {"[qpy.data.scenes.new('O')] and [qpy.ops.sequencer.scene_strip_add(scene='O', "
       "frame_start=1, channel=c) for c in (1, 2)] and [setattr(s, 'name', value) for s in "
       "scene.sequence_editor.sequences_all] and "
       "scene.sequence_editor.sequences_all[1].name.rsplit('.', 1)[0]",
       "16 True\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.made);
    // 200 letters of 2 bytes exceed each of the fields in the table, so each row has to cut.
    EXPECT_EQ(run(std::string("value = '\u00e9' * 200\nnow = ") + c.made +
                  "\nsay(len(now.encode()), value.startswith(now))\n"),
              c.expected);
  }
}

/* Values that bypass the property setters (raw transfers of a collection, the frame of a key):
 * NaN and infinity are refused there too, with nothing written. */
TEST_F(ScriptHostileInput, NonFiniteValuesAreRefusedPastTheSetters)
{
  // The cube has 8 vertices with 3 coordinates, so the transfers carry 24 numbers, which is the
  // right length: they are refused for their values alone. The bad number stands first, last and
  // in the middle, and the message has to name that position.
  const struct {
    const char *name;
    // 1e300 and 1e39 are finite as Python floats but exceed the largest 32-bit float, about
    // 3.4e38, and would become infinite when stored. They are therefore reported as infinite,
    // though the script did not write infinity.
    const char *call;
    const char *expected;
  } cases[] = {
      {"NaN in a list", "cube.data.verts.foreach_set('co', [float('nan')] + [0.0] * 23)",
       "ValueError: foreach_set: \"co\" expected finite numbers, item 0 is NaN\n"},
      {"a double too large for a float", "cube.data.verts.foreach_set('co', [0.0] * 23 + [1e300])",
       "ValueError: foreach_set: \"co\" expected finite numbers, item 23 is infinite\n"},
      {"infinity in a float buffer",
       "cube.data.verts.foreach_set('co', array.array('f', [0] * 5 + [float('-inf')] + [0] * 18))",
       "ValueError: foreach_set: \"co\" expected finite numbers, item 5 is infinite\n"},
      {"a key at a NaN frame", "cube.keyframe_insert('location', frame=float('nan'))",
       "ValueError: qpy_struct.keyframe_insert() expected a finite frame, not NaN\n"},
      {"a key at an infinite frame", "cube.keyframe_insert('location', frame=1e39)",
       "ValueError: qpy_struct.keyframe_insert() expected a finite frame, not infinity\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The coordinates are copied into tuples beforehand, since a kept `v.co` would show the
    // changed vertex and compare equal to itself. With the bad number at item 23, a transfer that
    // wrote while it checked would already have set 23 coordinates to zero, and the comparison
    // would show it. The second value, None, shows that a refused key left no animation data on
    // the cube.
    EXPECT_EQ(run(std::string("import array\n"
                              "before = [tuple(v.co) for v in cube.data.verts]\n"
                              "fails(lambda: ") +
                  c.call +
                  ")\n"
                  "say([tuple(v.co) for v in cube.data.verts] == before, cube.animation_data)\n"),
              std::string(c.expected) + "True None\n");
  }
}

/* An index past the 32-bit range is refused under its own value: cut to an int it named
 * another index in the message (2**32 read as 0, a valid index). */
TEST_F(ScriptHostileInput, IndicesPastIntRangeAreNamedAsGiven)
{
  // Cut to 32 bits, 2**32 + 1 would be 1, an existing layer, and -2**40 would be 0. A negative
  // index is named after the length was added to it: -1099511627776 + 8 vertices = -1099511627768.
  EXPECT_EQ(run("fails(lambda: cube.data.verts[2**32])\n"
                "fails(lambda: cube.layers[2**32 + 1])\n"
                "fails(lambda: cube.data.verts[-2**40])\n"),
            "IndexError: qpy_prop_collection[index]: index 4294967296 out of range\n"
            "IndexError: qpy_prop_array[index]: index 4294967297 out of range\n"
            "IndexError: qpy_prop_collection[index]: index -1099511627768 out of range\n");
}

/* The data API takes any vertex number for a corner; the evaluation that follows (here through a
 * mirror modifier, which reads every corner) must mend, not read past the vertices. Faces set
 * before their vertices are added are left alone. */
TEST_F(ScriptHostileInput, VertexIndicesPastTheVerticesAreMendedWhenEvaluated)
{
  // Appended after each body, so the evaluation meets the indices the body has just written. It
  // prints the four raw corners of face 0 and the two ends of edge 0, read after the evaluation,
  // which shows what mending did to the mesh itself.
  const std::string evaluate = "cube.modifiers.new('m', 'MIRROR')\n"
                               "scene.update()\n"
                               "say(cube.data.faces[0].verts_raw[:], cube.data.edges[0].verts[:])\n";
  // Mending works on whole elements: one bad index sets all corners of its face or both ends of
  // its edge to vertex 0, so (0, 1, 2, 8) becomes [0, 0, 0, 0] and not [0, 1, 2, 0]. Index 8 is
  // the first bad one for 8 vertices, numbered 0 to 7. A mesh with no vertices has no vertex 0 to
  // fall back on, so its edges and faces are removed.
  const struct {
    const char *name;
    // In the foreach rows the flat list holds 4 numbers for each face and 2 for each edge. raw[0]
    // is corner 0 of face 0 and raw[5] is corner 1 of face 1, hence 2 mended elements, of which
    // the message names the first; raw[1] is the second end of edge 0. In the last row 2 added
    // vertices make 10, so the corners 9 and 8 are valid by the time of the evaluation.
    const char *body;
    const char *out;
    const char *err;
  } cases[] = {
      {"raw corners", "cube.data.faces[0].verts_raw = (0, 1, 2000000000, 3)\n", "[0, 0, 0, 0] [0, 1]\n",
       "Mesh \"Cube\": face 0 uses vertex 2000000000, the mesh has 8 vertices; the corners of 1 of "
       "its edges and faces now use vertex 0\n"},
      {"face vertices", "cube.data.faces[0].verts = (0, 1, 2, 8)\n", "[0, 0, 0, 0] [0, 1]\n",
       "Mesh \"Cube\": face 0 uses vertex 8, the mesh has 8 vertices; the corners of 1 of its edges "
       "and faces now use vertex 0\n"},
      {"edge vertices", "cube.data.edges[0].verts[1] = 1 << 30\n", "[0, 1, 2, 3] [0, 0]\n",
       "Mesh \"Cube\": edge 0 uses vertex 1073741824, the mesh has 8 vertices; the corners of 1 of "
       "its edges and faces now use vertex 0\n"},
      {"foreach", "raw = [0] * 24\n"
                  "cube.data.faces.foreach_get('verts_raw', raw)\n"
                  "raw[0] = raw[5] = 99\n"
                  "cube.data.faces.foreach_set('verts_raw', raw)\n",
       "[0, 0, 0, 0] [0, 1]\n",
       "Mesh \"Cube\": face 0 uses vertex 99, the mesh has 8 vertices; the corners of 2 of its edges "
       "and faces now use vertex 0\n"},
      {"edge foreach", "raw = [0] * 24\n"
                       "cube.data.edges.foreach_get('verts', raw)\n"
                       "raw[1] = 50\n"
                       "cube.data.edges.foreach_set('verts', raw)\n",
       "[0, 1, 2, 3] [0, 0]\n",
       "Mesh \"Cube\": edge 0 uses vertex 50, the mesh has 8 vertices; the corners of 1 of its "
       "edges and faces now use vertex 0\n"},
      /* A face held over an evaluation is written without walking the faces again. */
      {"held face", "face = cube.data.faces[0]\n"
                    "cube.modifiers.new('first', 'MIRROR')\n"
                    "scene.update()\n"
                    "face.verts_raw = (0, 1, 2, 77)\n",
       "[0, 0, 0, 0] [0, 1]\n",
       "Mesh \"Cube\": face 0 uses vertex 77, the mesh has 8 vertices; the corners of 1 of its "
       "edges and faces now use vertex 0\n"},
      {"held edge", "edge = cube.data.edges[0]\n"
                    "cube.modifiers.new('first', 'MIRROR')\n"
                    "scene.update()\n"
                    "edge.verts = (8, 1)\n",
       "[0, 1, 2, 3] [0, 0]\n",
       "Mesh \"Cube\": edge 0 uses vertex 8, the mesh has 8 vertices; the corners of 1 of its "
       "edges and faces now use vertex 0\n"},
      {"geometry added to a mesh without vertices",
       "bare = qpy.data.objects.new('Bare', qpy.data.meshes.new('Bare'))\n"
       "scene.objects.link(bare)\n"
       "bare.modifiers.new('m', 'MIRROR')\n"
       "scene.update()\n"
       "bare.data.add_geometry(0, 1, 1)\n"
       "bare.modifiers.new('n', 'MIRROR')\n"
       "scene.update()\n"
       "say(len(bare.data.edges), len(bare.data.faces))\n",
       "0 0\n[0, 1, 2, 3] [0, 1]\n",
       "Mesh \"Bare\": edge 0 uses vertex 0, the mesh has 0 vertices; its 2 edges and faces are "
       "removed\n"},
      {"faces before their vertices", "cube.data.faces[0].verts_raw = (0, 1, 9, 8)\n"
                                      "cube.data.add_geometry(2, 0, 0)\n",
       "[0, 1, 9, 8] [0, 1]\n", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Outcome r;
    // run() keeps its Outcome to itself, and these cases have to read the error stream, so the
    // script is started directly with the two names the bodies need.
    const std::string out = script({"doc.quorv"},
                                   "cube = qpy.data.objects['Cube']\n"
                                   "scene = qpy.context.scene\n" +
                                       std::string(c.body) + evaluate,
                                   &r);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(out, c.out);
    // The warning is searched for instead of compared with the whole stream, so other output there
    // does not matter. Searching for an empty text succeeds anywhere, which makes this line say
    // nothing about a row that expects no warning.
    EXPECT_EQ(r.err.find(c.err) != std::string::npos, true) << r.err;
    // Settles that remaining case: `uses vertex` occurs in each of the warnings, so it has to be
    // absent exactly when the row's err is empty.
    EXPECT_EQ(r.err.find("uses vertex") == std::string::npos, c.err[0] == 0) << r.err;
  }
}

/* A key holding a null names nothing (as a C string it would name what precedes the null), and
 * a foreach of the wrong length says so. */
TEST_F(ScriptHostileInput, KeysWithANullFindNothingAndForeachLengthsAreChecked)
{
  // The camera is renamed to `Cu` so that a key cut at its null would find an object: without it,
  // the failed lookup of 'Cu\x00be' would prove nothing. The property `a` plays the same part for
  // 'a\x00b', and the keys printed afterwards show that the refused assignment made no entry. The
  // wrong lengths are tried on 8 vertices, 8 * 3 = 24 numbers expected, and on a mesh with none,
  // which has an error of its own.
  EXPECT_EQ(run("qpy.data.objects['Camera'].name = 'Cu'\n"
                "fails(lambda: qpy.data.objects['Cu\\x00be'])\n"
                "say('Cu\\x00be' in qpy.data.objects, 'Cu' in qpy.data.objects)\n"
                "cube['a'] = 1\n"
                "fails(lambda: cube['a\\x00b'])\n"
                "fails(lambda: cube.__setitem__('a\\x00b', 2))\n"
                "say('a\\x00b' in cube, cube.keys())\n"
                "fails(lambda: cube.data.verts.foreach_set('co', [0.0] * 3))\n"
                "fails(lambda: qpy.data.meshes.new('E').verts.foreach_get('co', [0.0] * 3))\n"),
            "KeyError: qpy_prop_collection[key]: key 'Cu\\x00be' not found\n"
            "False True\n"
            "KeyError: qpy_struct[key]: key 'a\\x00b' not found\n"
            "ValueError: ID property names are UTF-8 text without null characters\n"
            "False ['a']\n"
            "SystemError: Error: Array length mismatch (expected 24, got 3).\n\n"
            "ValueError: foreach: a sequence of 3 items for an empty collection\n");
}

/* A script operator's instance and properties end with its run, whatever the script kept; a poll
 * that raises has not let the operator run. */
TEST_F(ScriptHostileInput, ScriptOperatorsKeptPastTheirRunAndRaisingPolls)
{
  Outcome r;
  // execute() stores the operator and its properties in globals, so both outlive the call. They
  // are then tried in three ways: reading a value, writing one, and reaching the properties
  // through the operator. The second class says `executed` from execute(), a line that would show
  // up in the output if the raising poll had let it run.
  const std::string out = script({"doc.quorv"},
                                  "class Keep(qpy.types.Operator):\n"
                                  "    qv_idname = 'object.keep'\n"
                                  "    qv_label = 'Keep'\n"
                                  "    value = qpy.props.IntProperty(default=3)\n"
                                  "    def execute(self, context):\n"
                                  "        global kept, kept_properties\n"
                                  "        kept, kept_properties = self, self.properties\n"
                                  "        return {'FINISHED'}\n"
                                  "qpy.types.register(Keep)\n"
                                  "say(sorted(qpy.ops.object.keep(value=4)))\n"
                                  "fails(lambda: kept_properties.value)\n"
                                  "fails(lambda: setattr(kept_properties, 'value', 9))\n"
                                  "fails(lambda: kept.properties)\n"
                                  "class Raising(qpy.types.Operator):\n"
                                  "    qv_idname = 'object.raising_poll'\n"
                                  "    qv_label = 'Raising'\n"
                                  "    def poll(cls, context):\n"
                                  "        raise RuntimeError('poll failed on purpose')\n"
                                  "    def execute(self, context):\n"
                                  "        say('executed')\n"
                                  "        return {'FINISHED'}\n"
                                  "qpy.types.register(Raising)\n"
                                  "fails(lambda: qpy.ops.object.raising_poll())\n",
                                  &r);
  // sorted() turns the set the operator returns into a list, hence the brackets. The poll's own
  // exception is not what the caller gets: the call fails with the general message about the
  // context.
  EXPECT_EQ(out, std::string("['FINISHED']\n") + freed_part + freed_part + freed_part +
                     "SystemError: Operator qpy.ops.OBJECT_OT_raising_poll.poll() failed, context "
                     "is incorrect\n");
  // The exception raised inside poll() still has to be reported somewhere, or its author could not
  // find the cause; it goes to the error stream.
  EXPECT_NE(r.err.find("RuntimeError: poll failed on purpose"), std::string::npos) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
}

/* A script-defined property's value is an ID property: a name longer than one can hold would be
 * stored cut, and every read under the full name would silently give the default. */
TEST_F(ScriptHostileInput, PropertyNamesLongerThanTheStoredNameAreRefused)
{
  // 31 characters is the longest name accepted, and the value set under it reads back as 7; 32
  // characters and the empty name lie just outside the range. The functions called on
  // qpy.types.Object refuse at once. On an operator class the property is merely attached by
  // setattr(), so its 40 characters come to light at register(), which refuses the class.
  EXPECT_EQ(run("name = 'a' * 31\n"
                "qpy.types.Object.IntProperty(attr=name)\n"
                "setattr(cube, name, 7)\n"
                "say(getattr(cube, name))\n"
                "fails(lambda: qpy.types.Object.IntProperty(attr='b' * 32))\n"
                "fails(lambda: qpy.types.Object.FloatProperty(attr=''))\n"
                "class Op(qpy.types.Operator):\n"
                "    qv_idname = 'object.long_prop'\n"
                "    qv_label = 'Long'\n"
                "    def execute(self, context):\n"
                "        return {'FINISHED'}\n"
                "setattr(Op, 'c' * 40, qpy.props.IntProperty(default=1))\n"
                "fails(lambda: qpy.types.register(Op))\n"),
            "7\n"
            "TypeError: IntProperty(): the name 'bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb' must have 1 to 31 "
            "characters\n"
            "TypeError: FloatProperty(): the name '' must have 1 to 31 characters\n"
            "ValueError: qpy_struct \"OBJECT_OT_long_prop\" registration error: " +
                std::string(40, 'c') + " could not register\n\n");
}

/* Threads a script leaves running while the program quits: they allocate beside the program and
 * touch data the quit frees. They must end in ReferenceError, never in freed memory or a broken
 * allocator count. */
TEST_F(ScriptHostileInput, ScriptThreadsStillRunningAtQuit)
{
  // The text is pasted into the script as a Python literal, both as the argument of work() and as
  // the thread's daemon flag. Python does not wait for a daemon thread when it ends but joins the
  // other kind, so the two runs meet the quit in different ways.
  for (const char *daemon : {"True", "False"}) {
    SCOPED_TRACE(daemon);
    Outcome r;
    // The thread's names are bound as default arguments, because the script's globals may be gone
    // while it still runs; `say` is print here, so its line lands in r.out and not in the returned
    // text, which is ignored. The 20 seconds bound a thread that is not stopped. The sleep of 0.3
    // seconds lets the loop get going before the script ends and the quit begins.
    script({"doc.quorv"},
           std::string("import threading, time\n"
                       "cube = qpy.data.objects['Cube']\n"
                       "def work(daemon, objects=qpy.data.objects, cube=cube, mesh=cube.data, "
                       "data=qpy.data, time=time, say=print):\n"
                       "    end = time.time() + 20\n"
                       "    while time.time() < end:\n"
                       "        try:\n"
                       "            len(objects), cube.location.x, mesh.verts[0].co.x\n"
                       "            [o.name for o in objects]\n"
                       "            len(data.meshes)\n"
                       "        except ReferenceError:\n"
                       /* A daemon thread that writes at the interpreter's end can stop the
                        * process in the interpreter itself: only the joined one says. */
                       "            if not daemon:\n"
                       "                say('thread stopped by ReferenceError', flush=True)\n"
                       "            return\n"
                       "threading.Thread(target=work, args=(") +
               daemon + ",), daemon=" + daemon +
               ").start()\n"
               "time.sleep(0.3)\n",
           &r);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Error Totblock"), std::string::npos) << r.out;
    // In a build with AddressSanitizer, a use of freed memory is reported under this name in the
    // error stream. In a build without it this check has nothing to find, and the status and the
    // block count carry the test.
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    // The joined thread has to have been stopped by the error: had it run to the end of its 20
    // seconds instead, it would print nothing and fail here.
    if (std::string(daemon) == "False") {
      EXPECT_NE(r.out.find("thread stopped by ReferenceError"), std::string::npos) << r.out;
    }
  }
}

/* Once the script has ended the program renders the frames asked for on its command line,
 * reading the scene as it goes: a thread the script left running changed the mesh under the
 * render. Out of the script it is refused. */
TEST_F(ScriptHostileInput, ScriptThreadsAreRefusedWhileTheProgramRuns)
{
  // The thread waits until the script's last statement sets the event and then a little longer, so
  // its first change falls after the script. What it uses is bound as default arguments, since the
  // globals may be gone by then. It would add 8 vertices up to 2000 times, enough to overlap the
  // render for a while; the first refusal ends the loop and prints the reason.
  write_text_file(folder / "script.py",
                  "import qpy, threading, time\n"
                  "ended = threading.Event()\n"
                  "def work(mesh=qpy.data.objects['Cube'].data, ended=ended, time=time,\n"
                  "         range=range, print=print):\n"
                  "    ended.wait()\n"
                  "    time.sleep(0.05)\n"
                  "    try:\n"
                  "        for i in range(2000):\n"
                  "            mesh.add_geometry(8, 0, 0)\n"
                  "    except ReferenceError as e:\n"
                  "        print('thread:', e, flush=True)\n"
                  "threading.Thread(target=work).start()\n"
                  "ended.set()\n");
  // The script comes before the render options, and 100 frames are asked for so that the program
  // is still rendering when the thread wakes up.
  const Outcome r = run_quorvix({"-b", "doc.quorv", "-P", "script.py", "-o", "//frame_", "-F",
                                 "PNG", "-s", "1", "-e", "100", "-a"},
                                folder);
  EXPECT_EQ(r.status, 0) << r.err;
  // This line is printed from the except branch alone, so its presence shows that a call was
  // refused. If the additions went through, the thread would end without a word.
  EXPECT_NE(r.out.find("thread: qpy_struct: a script's thread cannot reach data while no script "
                       "runs\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Error Totblock"), std::string::npos) << r.out;
}

/* A text module saved in a document runs when the document is opened only once the user allowed
 * documents' scripts ("-Y"); by default it is skipped, saying so. */
TEST_F(ScriptHostileInput, ADocumentsTextModuleRunsOnlyWhenAllowed)
{
  // The first run just produces the document: a text block whose single line creates ran.txt,
  // flagged as a module and saved as auto.quorv. The file name inside is relative, so it appears
  // in the folder in which the later runs are started.
  run("import os\n"
      "t = qpy.data.texts.new('auto.py')\n"
      "t.write('open(\"ran.txt\", \"w\").close()\\n')\n"
      "t.use_module = True\n"
      "qpy.ops.wm.save_mainfile(path=os.path.abspath('auto.quorv'))\n");
  // If saving failed there would be nothing to open, and the row that expects no ran.txt would
  // pass for the wrong reason.
  ASSERT_TRUE(std::filesystem::exists(folder / "auto.quorv"));
  // The two rows differ in -Y alone. The second argument serves as the trace, since it is the
  // document's name in one row and -Y in the other.
  const struct {
    std::vector<std::string> args;
    bool runs;
  } rows[] = {{{"-b", "auto.quorv"}, false}, {{"-b", "-Y", "auto.quorv"}, true}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.args[1]);
    // Each row starts without the file, so finding it afterwards means that this very run executed
    // the module. Removing a file that does not exist is not an error here.
    std::filesystem::remove(folder / "ran.txt");
    const Outcome r = run_quorvix(row.args, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::filesystem::exists(folder / "ran.txt"), row.runs) << r.out << r.err;
    // The notice has to appear exactly when the module did not run: skipping it silently would
    // fail the first row, and a notice beside a module that ran would fail the second.
    EXPECT_EQ(r.out.find("skipping 'auto.py'") != std::string::npos, !row.runs) << r.out;
  }
}

/* A context override of another struct type than the member's (an object given as the scene)
 * is refused as a value of a wrong type, as if the member were not given, instead of reading
 * the given record as the member's; lists keep only their items of the right type. */
TEST_F(ScriptHostileInput, ContextOverridesOfAnotherTypeAreRefused)
{
  // The rows cover a single member of a wrong type, a list with items of several types, and an
  // operator whose poll depends on the refused member. There is no name field; the body itself is
  // used as the trace.
  const struct {
    const char *body;
    // In the first row all three objects are still in the scene. In the second, of the scene, the
    // camera's data and the camera object, just the last is an object: it receives the cube's one
    // constraint, and the cube keeps its own, hence 1 1. In the third, poll() turns the call down
    // and the cube stays in object mode.
    const char *expected;
  } cases[] = {
      {"qpy.ops.object.delete({'scene': cube})\n"
       "say(sorted(o.name for o in scene.objects))\n",
       "['Camera', 'Cube', 'Lamp']\n"},
      {"camera = qpy.data.objects['Camera']\n"
       "cube.constraints.new('COPY_LOCATION')\n"
       "qpy.ops.object.constraint_copy({'object': cube, 'active_object': cube,\n"
       "                                'selected_editable_objects': [scene, camera.data, camera]})\n"
       "say(len(camera.constraints), len(cube.constraints))\n",
       "1 1\n"},
      {"fails(lambda: qpy.ops.object.mode_set({'active_object': scene, 'object': scene},\n"
       "                                      mode='EDIT'))\n"
       "say(cube.mode)\n",
       "SystemError: Operator qpy.ops.OBJECT_OT_mode_set.poll() failed, context is incorrect\n"
       "OBJECT\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(run(c.body), c.expected);
  }
}

/* A background run has no OpenGL context: calls that need one refuse (and leave no texture
 * name that would make the next call pass as done) instead of calling into the graphics library
 * without one. */
TEST_F(ScriptHostileInput, GraphicsCallsWithoutAContextAreRefused)
{
  // The image is generated in memory with 4 by 4 pixels, so no missing file can be the cause of
  // the error. The same call is made twice because the second one is what would pass if the first
  // had left a texture name behind; both have to give the same message.
  EXPECT_EQ(run("image = qpy.data.images.new('I', 4, 4)\n"
                "fails(lambda: image.gl_load())\n"
                "fails(lambda: image.gl_load())\n"),
            "SystemError: Error: Image \"I\" cannot be loaded: there is no OpenGL context\n\n"
            "SystemError: Error: Image \"I\" cannot be loaded: there is no OpenGL context\n\n");
}

} // namespace
