/* The fluid bake as a new user runs it: a script makes the start-up cube a domain with a box of
 * water inside and saves; `quorvix -b dam.quorv -P bake.py` bakes and waits for the job, writing
 * a surface per frame; `quorvix -b dam.quorv -f 10` renders the baked water. */

#include "run_program.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

namespace
{

struct FluidBakeProgram : ScriptFolderTest {};

/* The vertex count a surface or velocity file starts with, -1 when it cannot be read. */
int surface_vertex_count(const std::filesystem::path &file)
{
  gzFile gz = gzopen(file.c_str(), "rb");
  if (!gz) {
    return -1;
  }
  int count = -1;
  if (gzread(gz, &count, 4) != 4) {
    count = -1;
  }
  gzclose(gz);
  return count;
}

TEST_F(FluidBakeProgram, BakeThenRenderTheWater)
{
  const std::filesystem::path out = folder / "cache";
  write_text_file(folder / "make.py",
                  "import qpy\n"
                  "qpy.context.scene.frame_end = 10\n"
                  "dom = qpy.data.objects['Cube']\n"
                  "m = dom.modifiers.new('Fluid', 'FLUID_SIMULATION')\n"
                  "m.settings.type = 'DOMAIN'\n"
                  "m.settings.resolution = 32\n"
                  "m.settings.path = r'" + out.string() + "/'\n"
                  "qpy.ops.mesh.primitive_cube_add(location=(0, 0, -0.4))\n"
                  "water = qpy.context.active_object\n"
                  "water.scale = (0.6, 0.6, 0.5)\n"
                  "water.modifiers.new('Fluid', 'FLUID_SIMULATION').settings.type = 'FLUID'\n"
                  "qpy.ops.wm.save_as_mainfile(path='dam.quorv')\n");
  write_text_file(folder / "bake.py",
                  "import qpy\n"
                  "qpy.context.scene.objects.active = qpy.data.objects['Cube']\n"
                  "print('bake', qpy.ops.fluid.bake())\n");
  Outcome r = run_quorvix({"-b", "-P", "make.py"}, folder);
  ASSERT_EQ(r.status, 0) << r.err;
  r = run_quorvix({"-b", "dam.quorv", "-P", "bake.py"}, folder);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("bake {'FINISHED'}"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(r.err.find("The fluid solver is not available."), std::string::npos) << r.err;
  for (int frame = 0; frame <= 10; frame++) {
    char base[64];
    std::snprintf(base, sizeof(base), "fluidsurface_final_%04d", frame);
    SCOPED_TRACE(base);
    const int vertices = surface_vertex_count(out / (std::string(base) + ".bobj.gz"));
    EXPECT_GT(vertices, 100) << "the water has a surface";
    EXPECT_EQ(surface_vertex_count(out / (std::string(base) + ".bvel.gz")), vertices)
        << "a velocity per vertex";
  }
  EXPECT_FALSE(std::filesystem::exists(out / "fluidsurface_final_0011.bobj.gz"));

  r = run_quorvix({"-b", "dam.quorv", "-o", "//render_", "-f", "10"}, folder);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(folder / "render_0010.tga")) << r.out << r.err;
  /* the box's 8 vertices are replaced by the baked surface */
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("Fra:10 .* Ve:([0-9]+)"))) << r.out;
  EXPECT_GT(std::stoi(m[1]), 100) << r.out;
}

}  // namespace
