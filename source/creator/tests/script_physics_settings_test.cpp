/* Force-field, collision and paint settings from scripts, end to end: `quorvix -b doc.quorv -P
 * physics.py -- out.txt` drives the object editor's modifier slots through the field shape, the
 * field type and the collision switch of the document's mesh, and the brush slots and 16-bit
 * fields of the scene's tool settings. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

struct ScriptPhysicsSettings : ScriptFolderTest {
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

TEST_F(ScriptPhysicsSettings, FieldShapeAndCollisionKeepTheirModifiers)
{
  Outcome r;
  const std::string out = script(
      "ob = [o for o in qpy.data.objects if o.type == 'MESH'][0]\n"
      "kinds = lambda: [m.type for m in ob.modifiers]\n"
      "f = ob.field\n"
      "f.type = 'FORCE'\n"
      "f.shape = 'SURFACE'\n"
      "f.shape = 'SURFACE'\n"
      "say(kinds(), f.path_from_id())\n"
      "f.shape = 'PLANE'\n"
      "say(kinds())\n"
      "f.type = 'GUIDE'\n"
      "f.shape = 'SURFACE'\n"
      "say(kinds())\n"
      "f.linear_drag = 5\n"
      "say(f.strength)\n"
      "c = ob.collision\n"
      "c.enabled = True\n"
      "c.enabled = True\n"
      "say(kinds(), c.path_from_id())\n"
      "c.enabled = False\n"
      "say(kinds(), c.enabled)\n",
      &r);
  EXPECT_EQ(out,
            "['SURFACE'] field\n"
            "[]\n"
            "[]\n"
            "2.0\n"
            "['COLLISION'] modifiers[\"Collision\"].settings\n"
            "[] False\n")
      << r.err;
  EXPECT_EQ(r.err.find("NULL pointer"), std::string::npos) << r.err;
}

TEST_F(ScriptPhysicsSettings, ParticleSettingsFieldsOfferNoSurfaceShapes)
{
  Outcome r;
  const std::string out = script(
      "p = qpy.data.particles.new('Sparks')\n"
      "f = p.force_field_2\n"
      "f.type = 'WIND'\n"
      "say(f.path_from_id(), p.force_field_1.path_from_id(), p.effector_weights.path_from_id())\n"
      "fails(lambda: setattr(f, 'shape', 'SURFACE'))\n"
      "p.effector_weights.drag = 500\n"
      "say(p.effector_weights.drag)\n",
      &r);
  EXPECT_EQ(out,
            "force_field_2 force_field_1 effector_weights\n"
            "TypeError: qpy_struct: item.attr = val: enum \"SURFACE\" not found in ('POINT', "
            "'PLANE')\n"
            "200.0\n")
      << r.err;
}

TEST_F(ScriptPhysicsSettings, PaintBrushSlotsAndParticleEditTools)
{
  Outcome r;
  const std::string out = script(
      "ts = qpy.context.scene.tool_settings\n"
      "ip = ts.image_paint\n"
      "ip.screen_grab_size = (100, 20000)\n"
      "say(tuple(ip.screen_grab_size))\n"
      "a = qpy.data.brushes.new('Airbrush')\n"
      "b = qpy.data.brushes.new('Blur')\n"
      "users = a.users\n"
      "ip.brush = a\n"
      "ip.brush = b\n"
      "say(len(ip.brushes), ip.active_brush_index, ip.active_brush_name, a.users - users)\n"
      "ip.brush = a\n"
      "say(len(ip.brushes), ip.active_brush_index, a.users - users)\n"
      "ip.active_brush_index = 10\n"
      "say(ip.active_brush_index, ip.brush.name)\n"
      "ip.brush = None\n"
      "ip.brush = None\n"
      "say(len(ip.brushes), ip.brush)\n"
      "pe = ts.particle_edit\n"
      "say(pe.editable, pe.hair)\n"
      "fails(lambda: setattr(pe, 'tool', 'WEIGHT'))\n",
      &r);
  EXPECT_EQ(out,
            "(512, 16384)\n"
            "2 1 Blur 1\n"
            "2 0 1\n"
            "1 Blur\n"
            "0 None\n"
            "False False\n"
            "TypeError: qpy_struct: item.attr = val: enum \"WEIGHT\" not found in ('NONE', "
            "'COMB', 'SMOOTH', 'LENGTH')\n")
      << r.err;
}

/* A new user's first look at the fluid domain: `quorvix -b -P est.py` on the start-up cube, no
 * document named. The 2 x 2 x 2 cube at resolution 10 is 10^3 cells: flags 8032, cells 105616
 * and surface 6912 bytes, 118 KB rounded up; "automatic" grid levels (-1) count as none. */
struct FluidMemoryEstimateProgram : ScriptFolderTest {};

TEST_F(FluidMemoryEstimateProgram, StartupCubeDomain)
{
  write_text_file(folder / "est.py",
                  "import qpy\n"
                  "ob = qpy.data.objects['Cube']\n"
                  "m = ob.modifiers.new('Fluid', 'FLUID_SIMULATION')\n"
                  "m.settings.type = 'DOMAIN'\n"
                  "s = m.settings\n"
                  "s.resolution = 10\n"
                  "s.grid_levels = 0\n"
                  "print('estimate', s.memory_estimate)\n"
                  "s.grid_levels = -1\n"
                  "print('automatic', s.memory_estimate)\n"
                  "s.resolution = 1024\n"
                  "s.grid_levels = 4\n"
                  "print('largest', s.memory_estimate)\n");
  const Outcome r = run_quorvix({"-b", "-P", "est.py"}, folder);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("estimate 118 KB\n"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("automatic 118 KB\n"), std::string::npos) << r.out;
  /* 1024^3 cells with four coarser levels, counted in doubles */
  EXPECT_NE(r.out.find("largest 126.48 GB\n"), std::string::npos) << r.out;
}

}  // namespace
