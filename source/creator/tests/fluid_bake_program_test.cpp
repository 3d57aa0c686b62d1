/* The fluid bake as a new user runs it: a script makes the start-up cube a domain with a box of
 * water inside and saves; `quorvix -b dam.quorv -P bake.py` bakes and waits for the job, writing
 * a surface per frame; `quorvix -b dam.quorv -f 10` renders the baked water. */

#include "run_program.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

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

/* The volume a surface file's closed mesh encloses, -1 when it cannot be read. */
double enclosed_volume(const std::filesystem::path &file)
{
  gzFile gz = gzopen(file.c_str(), "rb");
  if (!gz) {
    return -1.0;
  }
  const auto read_int = [gz](int *v) { return gzread(gz, v, 4) == 4; };
  int vertex_count = 0;
  std::vector<float> vertices;
  bool ok = read_int(&vertex_count) && vertex_count > 0;
  if (ok) {
    vertices.resize(size_t(vertex_count) * 3);
    ok = gzread(gz, vertices.data(), unsigned(vertices.size() * 4)) == int(vertices.size() * 4);
  }
  int normal_count = 0;
  ok = ok && read_int(&normal_count) && normal_count == vertex_count;
  std::vector<float> normals(ok ? size_t(normal_count) * 3 : 0);
  ok = ok && gzread(gz, normals.data(), unsigned(normals.size() * 4)) == int(normals.size() * 4);
  int triangle_count = 0;
  ok = ok && read_int(&triangle_count);
  double volume = 0.0;
  for (int t = 0; ok && t < triangle_count; t++) {
    int index[3];
    ok = gzread(gz, index, 12) == 12;
    for (int c = 0; ok && c < 3; c++) {
      ok = index[c] >= 0 && index[c] < vertex_count;
    }
    if (!ok) {
      break;
    }
    const float *a = &vertices[size_t(index[0]) * 3], *b = &vertices[size_t(index[1]) * 3],
                *c = &vertices[size_t(index[2]) * 3];
    volume += (double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
               double(a[1]) * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
               double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0])) /
              6.0;
  }
  gzclose(gz);
  return ok ? std::fabs(volume) : -1.0;
}

/* The dam document: the start-up cube a domain with a box of water in its lower half, baked
 * into out over ten frames; extra lines go at the end of the making script. */
void write_dam(const std::filesystem::path &folder, const std::filesystem::path &out,
               const std::string &name, const std::string &extra = "")
{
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
                  "water.modifiers.new('Fluid', 'FLUID_SIMULATION').settings.type = 'FLUID'\n" +
                      extra + "qpy.ops.wm.save_as_mainfile(path='" + name + "')\n");
}

/* Bakes the document's domain; with refusals caught, a refused bake prints "refused: " and its
 * message instead of failing the script. */
Outcome bake(const std::filesystem::path &folder, const std::string &name,
             bool refusals_caught = false)
{
  const std::string call = "print('bake', qpy.ops.fluid.bake())\n";
  write_text_file(folder / "bake.py",
                  "import qpy\n"
                  "qpy.context.scene.objects.active = qpy.data.objects['Cube']\n" +
                      (refusals_caught ? "try:\n    " + call +
                                             "except Exception as e:\n"
                                             "    print('refused:', e)\n"
                                       : call));
  return run_quorvix({"-b", name, "-P", "bake.py"}, folder);
}

TEST_F(FluidBakeProgram, BakeThenRenderTheWater)
{
  const std::filesystem::path out = folder / "cache";
  write_dam(folder, out, "dam.quorv");
  Outcome r = run_quorvix({"-b", "-P", "make.py"}, folder);
  ASSERT_EQ(r.status, 0) << r.err;
  r = bake(folder, "dam.quorv");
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

TEST_F(FluidBakeProgram, GridLevelsKeepTheWaterVolume)
{
  double volume[2] = {-1.0, -1.0};
  for (int levels = 0; levels <= 1; levels++) {
    SCOPED_TRACE(levels);
    const std::filesystem::path out = folder / ("cache" + std::to_string(levels));
    const std::string name = "dam" + std::to_string(levels) + ".quorv";
    write_dam(folder, out, name,
              "dom.modifiers['Fluid'].settings.grid_levels = " + std::to_string(levels) + "\n");
    Outcome r = run_quorvix({"-b", "-P", "make.py"}, folder);
    ASSERT_EQ(r.status, 0) << r.err;
    r = bake(folder, name);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("bake {'FINISHED'}"), std::string::npos) << r.out << r.err;
    volume[levels] = enclosed_volume(out / "fluidsurface_final_0010.bobj.gz");
    ASSERT_GT(volume[levels], 0.0) << "frame 10 has a closed surface";
  }
  EXPECT_NEAR(volume[1], volume[0], 0.03 * volume[0]);
}

/* An end time before the start time: the bake ends, writes its frames and the program quits
 * instead of waiting for a job that never stops. */
TEST_F(FluidBakeProgram, EndTimeBeforeStartTimeStillEndsTheBake)
{
  const std::filesystem::path out = folder / "cache";
  write_dam(folder, out, "dam.quorv",
            "dom.modifiers['Fluid'].settings.start_time = 3.0\n"
            "dom.modifiers['Fluid'].settings.end_time = 1.0\n");
  Outcome r = run_quorvix({"-b", "-P", "make.py"}, folder);
  ASSERT_EQ(r.status, 0) << r.err;
  r = bake(folder, "dam.quorv");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("bake {'FINISHED'}"), std::string::npos) << r.out << r.err;
  EXPECT_TRUE(std::filesystem::exists(out / "fluidsurface_final_0010.bobj.gz")) << r.err;
}

/* The stored folder cannot be written and neither can the default one next to the document (a
 * file stands where its folder would go): the bake is refused instead of running without a
 * file written. */
TEST_F(FluidBakeProgram, NoWritableFolderCancelsTheBake)
{
  write_text_file(folder / "afile", "");
  write_text_file(folder / "fluidsimdata", "");
  write_dam(folder, folder / "afile" / "cache", "dam.quorv");
  Outcome r = run_quorvix({"-b", "-P", "make.py"}, folder);
  ASSERT_EQ(r.status, 0) << r.err;
  r = bake(folder, "dam.quorv", true);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("refused: Error: Cannot write the fluid bake to \"" +
                       (folder / "afile").string() + "/cache/\" nor to \"" + folder.string() +
                       "/fluidsimdata/dam_OBCube_\"."),
            std::string::npos)
      << r.out << r.err;
}

/* A domain without volume: the bake is refused instead of writing empty surfaces (a flat box)
 * or water in a grid of the solver's own (a point). */
TEST_F(FluidBakeProgram, DomainWithoutVolumeIsRefused)
{
  const struct {
    const char *name, *vertices;
  } cases[] = {{"flat", "[(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)]"},
               {"point", "[(0.5, 0.5, 0.5)] * 4"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string(c.name) + ".quorv";
    write_dam(folder, folder / c.name, name,
              "me = qpy.data.meshes.new('odd')\n"
              "me.add_geometry(4, 0, 1)\n"
              "for v, co in zip(me.verts, " + std::string(c.vertices) + "):\n"
              "    v.co = co\n"
              "me.faces[0].verts_raw = (0, 1, 2, 3)\n"
              "me.update(calc_edges=True)\n"
              "dom.data = me\n");
    Outcome r = run_quorvix({"-b", "-P", "make.py"}, folder);
    ASSERT_EQ(r.status, 0) << r.err;
    r = bake(folder, name, true);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("refused: Error: The fluid domain \"Cube\" has no volume"),
              std::string::npos)
        << r.out << r.err;
    EXPECT_FALSE(std::filesystem::exists(folder / c.name / "fluidsurface_final_0000.bobj.gz"));
  }
}

TEST_F(FluidBakeProgram, TracerParticlesShowInAParticleObject)
{
  const std::filesystem::path out = folder / "cache";
  write_dam(folder, out, "dam.quorv",
            "s = dom.modifiers['Fluid'].settings\n"
            "s.generate_particles = 1\n"
            "s.tracer_particles = 200\n"
            "qpy.ops.mesh.primitive_cube_add(location=(3, 0, 0))\n"
            "shown = qpy.context.active_object\n"
            "shown.name = 'Shown'\n"
            "md = shown.modifiers.new('Fluid', 'FLUID_SIMULATION')\n"
            "md.settings.type = 'PARTICLE'\n"
            "p = md.settings\n"
            "p.tracer = True\n"
            "p.path = r'" + out.string() + "/'\n");
  Outcome r = run_quorvix({"-b", "-P", "make.py"}, folder);
  ASSERT_EQ(r.status, 0) << r.err;
  r = bake(folder, "dam.quorv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("bake {'FINISHED'}"), std::string::npos) << r.out << r.err;
  for (int frame = 0; frame <= 10; frame++) {
    char name[64];
    std::snprintf(name, sizeof(name), "fluidsurface_particles_%04d.gz", frame);
    EXPECT_TRUE(std::filesystem::exists(out / name)) << name;
  }

  write_text_file(folder / "look.py",
                  "import qpy\n"
                  "qpy.context.scene.frame_current = 5\n"
                  "qpy.context.scene.update()\n"
                  "ob = qpy.data.objects['Shown']\n"
                  "print('particles', len(ob.particle_systems[0].particles))\n");
  r = run_quorvix({"-b", "dam.quorv", "-P", "look.py"}, folder);
  ASSERT_EQ(r.status, 0) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("particles ([0-9]+)"))) << r.out << r.err;
  EXPECT_GT(std::stoi(m[1]), 0) << r.out;
}

}  // namespace
