/* Fluid control as a new user tries it: the dam document of the fluid bake test with a cube
 * made a "CONTROL" fluid object. Without strength the control cube changes nothing; with
 * attraction it draws the water towards it. The raw debug dump of the solver writes the fill of
 * every cell of the finest grid per frame. */

#include "run_program.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

/* The sanitized program bakes many times slower; a coarser domain still shows the pull. */
#ifdef QV_WITH_SANITIZER
constexpr int control_resolution = 24;
#else
constexpr int control_resolution = 32;
#endif

struct FluidControlProgram : ScriptFolderTest {
  /* Saves name.quorv: the start-up cube as a domain of that resolution over frames 0 to 10 with
   * a box of water inside, and when control is given a small cube up and to the right of the
   * water whose fluid settings are set by those lines. */
  void make_document(const std::string &name, int resolution, const std::string &control)
  {
    const std::filesystem::path out = folder / (name + "_cache");
    std::string text =
        "import qpy\n"
        "qpy.context.scene.frame_end = 10\n"
        "dom = qpy.data.objects['Cube']\n"
        "m = dom.modifiers.new('Fluid', 'FLUID_SIMULATION')\n"
        "m.settings.type = 'DOMAIN'\n"
        "m.settings.resolution = " + std::to_string(resolution) + "\n"
        "m.settings.path = r'" + out.string() + "/'\n"
        "qpy.ops.mesh.primitive_cube_add(location=(0, 0, -0.4))\n"
        "water = qpy.context.active_object\n"
        "water.scale = (0.6, 0.6, 0.5)\n"
        "water.modifiers.new('Fluid', 'FLUID_SIMULATION').settings.type = 'FLUID'\n";
    if (!control.empty()) {
      text +=
          "qpy.ops.mesh.primitive_cube_add(location=(0.65, 0, 0.35))\n"
          "cube = qpy.context.active_object\n"
          "cube.scale = (0.25, 0.25, 0.25)\n"
          "s = cube.modifiers.new('Fluid', 'FLUID_SIMULATION').settings\n"
          "s.type = 'CONTROL'\n"
          "s = cube.modifiers['Fluid'].settings\n" +
          control;
    }
    text += "qpy.ops.wm.save_as_mainfile(path='" + name + ".quorv')\n";
    write_text_file(folder / ("make_" + name + ".py"), text);
    Outcome r = run_quorvix({"-b", "-P", "make_" + name + ".py"}, folder);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(std::filesystem::exists(folder / (name + ".quorv"))) << r.out << r.err;
  }
  /* Bakes name.quorv; extra lines run before the bake. */
  Outcome bake(const std::string &name, const std::string &extra = "")
  {
    Outcome r;
    bake_into(name, extra, r);
    return r;
  }
  void bake_into(const std::string &name, const std::string &extra, Outcome &r)
  {
    write_text_file(folder / ("bake_" + name + ".py"), "import qpy, os\n" + extra +
                                            "qpy.context.scene.objects.active = "
                                            "qpy.data.objects['Cube']\n"
                                            "print('bake', qpy.ops.fluid.bake())\n");
    r = run_quorvix({"-b", name + ".quorv", "-P", "bake_" + name + ".py"}, folder, "_" + name);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_NE(r.out.find("bake {'FINISHED'}"), std::string::npos) << r.out << r.err;
  }
  std::filesystem::path surface(const std::string &name, int frame)
  {
    char file[64];
    std::snprintf(file, sizeof(file), "fluidsurface_final_%04d.bobj.gz", frame);
    return folder / (name + "_cache") / file;
  }
};

std::string file_bytes(const std::filesystem::path &path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

/* The mean of a surface file's vertices; false when it cannot be read. */
bool surface_centre(const std::filesystem::path &file, float r_centre[3])
{
  gzFile gz = gzopen(file.c_str(), "rb");
  if (!gz) {
    return false;
  }
  int count = 0;
  bool ok = gzread(gz, &count, 4) == 4 && count > 0;
  double sum[3] = {0, 0, 0};
  for (int i = 0; ok && i < count; i++) {
    float v[3];
    ok = gzread(gz, v, sizeof(v)) == int(sizeof(v));
    for (int c = 0; c < 3; c++) {
      sum[c] += v[c];
    }
  }
  gzclose(gz);
  for (int c = 0; ok && c < 3; c++) {
    r_centre[c] = float(sum[c] / count);
  }
  return ok;
}

TEST_F(FluidControlProgram, ControlCubeWithoutStrengthChangesNothing)
{
  make_document("dam", control_resolution, "");
  make_document("still", control_resolution,
                "s.attraction_strength = 0\n"
                "s.velocity_strength = 0\n");
  make_document("pull", control_resolution,
                "s.attraction_strength = 1\n"
                "s.velocity_strength = 0\n");
  /* each bake runs on one thread; the three are independent programs */
  std::vector<std::thread> bakes;
  for (const char *name : {"dam", "still", "pull"}) {
    bakes.emplace_back([this, name] { bake(name); });
  }
  for (std::thread &t : bakes) {
    t.join();
  }
  if (HasFatalFailure()) {
    return;
  }
  for (int frame = 0; frame <= 10; frame++) {
    SCOPED_TRACE(frame);
    const std::string plain = file_bytes(surface("dam", frame));
    ASSERT_FALSE(plain.empty());
    EXPECT_TRUE(plain == file_bytes(surface("still", frame)));
  }
  float plain[3], pulled[3];
  ASSERT_TRUE(surface_centre(surface("dam", 10), plain));
  ASSERT_TRUE(surface_centre(surface("pull", 10), pulled));
  /* the cube lies at +x and above the water */
  EXPECT_GT(pulled[0], plain[0] + 0.02f) << plain[0] << " " << pulled[0];
  EXPECT_GT(pulled[2], plain[2]) << plain[2] << " " << pulled[2];
}

/* A control cube sampling would never finish (its lattice at the default quality is far beyond
 * any count): the bake ends, writes the water without control and says why. */
TEST_F(FluidControlProgram, ControlObjectTooLargeToSampleIsReported)
{
  make_document("huge", 12, "cube.scale = (1e30, 1e30, 1e30)\n");
  const Outcome r = bake("huge");
  EXPECT_NE(r.err.find("fluid bake: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("' is too large or too far out"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::exists(surface("huge", 10)));
}

TEST_F(FluidControlProgram, RawDebugDumpPerFrame)
{
  make_document("dam", 16, "");
  /* a control particle file that is not there is reported and the bake goes on */
  const Outcome r = bake("dam",
                         "os.environ['LBX_RAWDEBUGDUMP'] = '1'\n"
                         "os.environ['LBX_CPINFILE'] = 'missing.cpart2'\n");
  EXPECT_NE(r.err.find("Unable to read control particle file missing.cpart2: No such file or "
                       "directory\n"),
            std::string::npos)
      << r.err;
  std::vector<std::filesystem::path> dumps;
  for (const auto &entry : std::filesystem::directory_iterator(folder / "dam_cache")) {
    if (entry.path().extension() == ".dump") {
      dumps.push_back(entry.path());
    }
  }
  ASSERT_EQ(dumps.size(), 11u);
  for (const std::filesystem::path &dump : dumps) {
    SCOPED_TRACE(dump.filename().string());
    std::ifstream in(dump);
    int count = 0, outside = 0, lines = 0;
    std::string line;
    while (std::getline(in, line)) {
      lines++;
      std::istringstream values(line);
      float v;
      while (values >> v) {
        count++;
        outside += (v < 0.0f || v > 1.0f) ? 1 : 0;
      }
    }
    EXPECT_EQ(count, 16 * 16 * 16);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(lines, 16 * 17);
  }
}

}  // namespace
