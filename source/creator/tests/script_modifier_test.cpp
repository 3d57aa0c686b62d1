/* Modifiers and nodes from scripts, end to end: `quorvix -b doc.quorv -P mods.py -- out.txt`
 * adds, sets, renames and removes modifiers of the document's mesh by their kinds' names, and
 * edits the nodes of the scene's compositing tree. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

struct ScriptModifier : ScriptFolderTest {
  void SetUp() override
  {
    ScriptFolderTest::SetUp();
    std::filesystem::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  }
  std::string script(const std::string &body, Outcome *r_outcome)
  {
    return ScriptFolderTest::script({"doc.quorv"}, body, r_outcome);
  }
};

TEST_F(ScriptModifier, AddedByKindNameAndEditedThroughTheirTypes)
{
  Outcome r;
  const std::string out = script(
      "ob = [o for o in qpy.data.objects if o.type == 'MESH'][0]\n"
      "a = ob.modifiers.new('Copies', 'ARRAY')\n"
      "say(type(a).__name__, a.name, a.type)\n"
      "a.count = 0\n"
      "say(a.count)\n"
      "m = ob.modifiers.new('', 'MIRROR')\n"
      "say(type(m).__name__, m.name)\n"
      "b = ob.modifiers.new('Copies', 'ARRAY')\n"
      "say(b.name)\n"
      "b.name = 'Mirror'\n"
      "say(b.name, ob.modifiers['Mirror.001'].type)\n"
      "fails(lambda: ob.modifiers.new('x', 'NO_SUCH_KIND'))\n"
      "fails(lambda: m.__setattr__('type', 'ARRAY'))\n"
      "ob.modifiers.remove(m)\n"
      "say([x.name for x in ob.modifiers])\n",
      &r);
  const std::string refused = "TypeError: ObjectModifiers.new(): error with argument 2, \"type\" - "
                              " enum \"NO_SUCH_KIND\" not found in ('ARRAY', 'BEVEL',";
  const size_t at = out.find(refused);
  ASSERT_NE(at, std::string::npos) << out << r.err;
  const size_t end = out.find('\n', at);
  EXPECT_EQ(out.substr(0, at),
            "ArrayModifier Copies ARRAY\n"
            "1\n"
            "MirrorModifier Mirror\n"
            "Copies.001\n"
            "Mirror.001 ARRAY\n");
  EXPECT_EQ(out.substr(end + 1),
            "AttributeError: qpy_struct: attribute \"type\" from \"MirrorModifier\" is read-only\n"
            "['Copies', 'Mirror.001']\n")
      << r.err;
}

TEST_F(ScriptModifier, CompositingNodesThroughTheirTypes)
{
  Outcome r;
  const std::string out = script(
      "scene = qpy.context.scene\n"
      "scene.use_nodes = True\n"
      "tree = scene.nodetree\n"
      "say(type(tree).__name__, sorted(type(n).__name__ for n in tree.nodes))\n"
      "layers = [n for n in tree.nodes if n.type == 'R_LAYERS'][0]\n"
      "comp = [n for n in tree.nodes if n.type == 'COMPOSITE'][0]\n"
      "say(layers.outputs[1].path_from_id(), comp.inputs[0].path_from_id())\n"
      "comp.name = layers.name\n"
      "say(comp.name, comp.path_from_id())\n"
      "comp.location = (20000, -20000)\n"
      "say(tuple(comp.location))\n"
      "say(layers.scene == scene, [i.identifier for i in layers.rna_type.properties['layer'].items][:1])\n",
      &r);
  EXPECT_EQ(out,
            "NodeTree ['CompositorNodeComposite', 'CompositorNodeRLayers']\n"
            "nodes[\"Render Layers\"].outputs[1] nodes[\"Composite\"].inputs[0]\n"
            "Render Layers.001 nodes[\"Render Layers.001\"]\n"
            "(10000.0, -10000.0)\n"
            "True ['PLACEHOLDER']\n")
      << r.err;
}

TEST_F(ScriptModifier, SmokeTypeReplacesTheSettingsAndDeformersKeepTheirKind)
{
  Outcome r;
  const std::string out = script(
      "ob = [o for o in qpy.data.objects if o.type == 'MESH'][0]\n"
      "m = ob.modifiers.new('Smoke', 'SMOKE')\n"
      "say(type(m).__name__, m.smoke_type, m.domain_settings)\n"
      "m.smoke_type = 'TYPE_DOMAIN'\n"
      "say(type(m.domain_settings).__name__, m.domain_settings.maxres, ob.max_draw_type)\n"
      "say(m.domain_settings.path_from_id())\n"
      "m.smoke_type = 'TYPE_FLOW'\n"
      "say(m.domain_settings, m.flow_settings.density, ob.max_draw_type)\n"
      "m.smoke_type = 'TYPE_DOMAIN'\n"
      "say(m.flow_settings, m.domain_settings.amplify, ob.max_draw_type)\n"
      "lat = ob.modifiers.new('', 'LATTICE')\n"
      "lat.object = [o for o in qpy.data.objects if o.type == 'CAMERA'][0]\n"
      "say(type(lat).__name__, lat.object, lat.vertex_group == '')\n"
      "e = ob.modifiers.new('', 'EXPLODE')\n"
      "e.vertex_group = 'Nowhere'\n"
      "say(repr(e.vertex_group), type(ob.modifiers.new('', 'SOFT_BODY')).__name__)\n",
      &r);
  EXPECT_EQ(out,
            "SmokeModifier NONE None\n"
            "SmokeDomainSettings 32 WIRE\n"
            "modifiers[\"Smoke\"].domain_settings\n"
            "None 1.0 TEXTURED\n"
            "None 1 WIRE\n"
            "LatticeModifier None True\n"
            "'' SoftBodyModifier\n")
      << r.err;
}

/* The decimation library, the legacy bevel and the subdivision reach the mesh a script takes. */
TEST_F(ScriptModifier, DecimateBevelAndSubsurfShapeTheEvaluatedMesh)
{
  Outcome r;
  const std::string out = script(
      "scene = qpy.data.scenes[0]\n"
      "ob = [o for o in scene.objects if o.type == 'MESH'][0]\n"
      "base = ob.create_mesh(scene, True, 'PREVIEW')\n"
      "say(len(base.verts), len(base.faces))\n"
      "s = ob.modifiers.new('', 'SUBSURF')\n"
      "d = ob.modifiers.new('', 'DECIMATE')\n"
      "d.ratio = 0.5\n"
      "me = ob.create_mesh(scene, True, 'PREVIEW')\n"
      "say(len(me.faces), d.face_count, len(me.faces) <= 24)\n"
      "ob.modifiers.remove(d)\n"
      "ob.modifiers.remove(s)\n"
      "b = ob.modifiers.new('', 'BEVEL')\n"
      "me = ob.create_mesh(scene, True, 'PREVIEW')\n"
      "say(type(b).__name__, len(me.faces))\n",
      &r);
  /* The cube's 6 quads subdivide into 24, which split into 48 triangles; half are left. A
   * bevelled cube has a face per side, edge and corner. */
  EXPECT_EQ(out, "8 6\n"
                 "24 24 True\n"
                 "BevelModifier 26\n")
      << r.err;
}

/* A cloth modifier simulates the mesh it is given: the cube falls under the scene's gravity
 * from the second frame on, by the drop of a free fall of 5 steps (0.5 g t^2 is 0.0078 after
 * one frame at 25 a second; the implicit sub-steps overshoot it by 6/5, less the air drag), and
 * is back in its place at the start frame. */
TEST_F(ScriptModifier, ClothFallsFrameByFrameAndResetsAtTheStart)
{
  Outcome r;
  const std::string out = script(
      "scene = qpy.data.scenes[0]\n"
      "ob = [o for o in scene.objects if o.type == 'MESH'][0]\n"
      "c = ob.modifiers.new('Cloth', 'CLOTH')\n"
      "say(c.settings.quality, c.collision_settings.enable_collision,\n"
      "    c.collision_settings.enable_self_collision)\n"
      "for f in (1, 2, 3, 1):\n"
      "    scene.set_frame(f)\n"
      "    me = ob.create_mesh(scene, True, 'PREVIEW')\n"
      "    say(f, '%.4f' % min(v.co[2] for v in me.verts))\n",
      &r);
  EXPECT_EQ(out, "5 True False\n1 -1.0000\n2 -1.0093\n3 -1.0336\n1 -1.0000\n") << r.err;
}

} // namespace
