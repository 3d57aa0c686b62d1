/* The whole program rendering frame 1 of the start-up document (480 x 270, 8 sub-samples) beside
 * POV-Ray rendering bench/pov/cube.pov, the same scene, with anti-aliasing on every pixel
 * (+A0.0 +AM1 +R3), at 1, 8 and 15 threads. Each iteration is one process from start to exit;
 * mean_luma is the mean Rec. 709 luminance (0..1) of the image the last run wrote.
 *
 * The spheres: 36 UV spheres (64 segments, 32 rings) in a 6 x 6 grid in the cube's place, at
 * 1920 x 1080 with the point lamp's ray shadows, for how the render scales with its threads.
 *
 * The bunny: glmark2-data's bunny (69,666 triangles) in the cube's place, fitted into the same
 * 2-unit box, at 1920 x 1080, the point lamp with ray shadows and ray-traced ambient occlusion
 * on; POV-Ray renders bench/pov/bunny.pov with the same triangles (written beside the documents)
 * and shadows, without occlusion, which it does not have. Before the quorvix side is timed it
 * renders once at 1, 8 and 15 threads and the three images must have the same pixel digest;
 * silhouette_agree is the share of pixels both renderers find covered or both empty. frame_s is
 * the frame time the program prints (start-up, reading and saving left out). QV_BENCH_QUORVIX
 * names another quorvix executable to time instead of the one built here.
 *
 * Variants of the document are written once by the bench through the document reader and
 * writer: the point lamp with ray shadows, the material with ray mirror 0.5, and the lamp made a
 * spot aimed at the cube with buffered or with ray shadows. POV-Ray, which always traces its
 * shadows, renders cube.pov (point lamp), cube_mirror.pov (reflection 0.5) and cube_spot.pov. */
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"

#include "QKE_customdata.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QKE_report.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"
#include "bunny_mesh.h"
#include "lamp_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "world_types.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace
{

namespace fs = std::filesystem;

enum class Variant { Plain, RayShadow, Mirror, SpotBuffer, SpotRay, Bunny, Plain1080, Spheres };

constexpr int BUNNY_W = 1920, BUNNY_H = 1080;
/* World.mode: ambient occlusion. */
constexpr short WORLD_AO = 0x40;

const char *variant_file(Variant v)
{
  switch (v) {
  case Variant::Plain:
    return "cube.quorv";
  case Variant::RayShadow:
    return "cube_rayshadow.quorv";
  case Variant::Mirror:
    return "cube_mirror.quorv";
  case Variant::SpotBuffer:
    return "cube_spot_buffer.quorv";
  case Variant::SpotRay:
    return "cube_spot_ray.quorv";
  case Variant::Bunny:
    return "bunny.quorv";
  case Variant::Plain1080:
    return "cube_1080.quorv";
  case Variant::Spheres:
    return "spheres.quorv";
  }
  return "";
}

/* Turns the lamp object into a spot whose -Z axis points at the origin (rotation X, then Z). */
void aim_spot(Object *ob, Lamp *la)
{
  float d[3] = {-ob->loc[0], -ob->loc[1], -ob->loc[2]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (float &c : d) {
    c /= len;
  }
  ob->rot[0] = std::acos(-d[2]);
  ob->rot[1] = 0.0f;
  ob->rot[2] = std::atan2(-d[0], d[1]);
  la->type = LA_SPOT;
  la->spotsize = 45.0f;
  la->spotblend = 0.15f;
}

/* The bunny in the document's Z-up frame (its Y up becomes Z), centred and scaled so its largest
 * side is 2, as the cube's. Empty when glmark2-data cannot be had. */
const BunnyMesh &fitted_bunny()
{
  static const BunnyMesh mesh = [] {
    BunnyMesh m;
    std::string why;
    if (!bunny_mesh_load(QV_BENCH_PACKAGE_CACHE, &m, &why)) {
      std::fprintf(stderr, "bunny: %s\n", why.c_str());
      return BunnyMesh{};
    }
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const auto &v : m.verts) {
      for (int a = 0; a < 3; a++) {
        lo[a] = std::min(lo[a], v[a]);
        hi[a] = std::max(hi[a], v[a]);
      }
    }
    const float size = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    for (auto &v : m.verts) {
      float c[3];
      for (int a = 0; a < 3; a++) {
        c[a] = (v[a] - 0.5f * (lo[a] + hi[a])) * (2.0f / size);
      }
      v = {c[0], -c[2], c[1]};
    }
    return m;
  }();
  return mesh;
}

/* The first mesh object's mesh, its vertices and faces replaced by totvert and totface zeroed
 * ones (in r_verts and r_faces); null when the document has none. Pair with mesh_finish. */
Mesh *mesh_replace(Main *main, int totvert, int totface, MVert **r_verts, MFace **r_faces)
{
  for (Object *ob = static_cast<Object *>(main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (ob->type != OB_MESH || !ob->data) {
      continue;
    }
    Mesh *me = static_cast<Mesh *>(ob->data);
    CustomData_release_set(&me->vdata, me->totvert);
    CustomData_release_set(&me->edata, me->totedge);
    CustomData_release_set(&me->fdata, me->totface);
    me->totvert = totvert;
    me->totedge = 0;
    me->totface = totface;
    *r_verts = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
    *r_faces = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
    return me;
  }
  return nullptr;
}

/* Normals, edges and bounds of a mesh whose vertices and faces were filled in. */
void mesh_finish(Mesh *me)
{
  QKE_mesh_refresh_layer_pointers(me);
  QKE_mesh_compute_normals(me->mvert, me->totvert, me->mface, me->totface, nullptr);
  QKE_mesh_build_edges(me, 0);
  if (me->bb) {
    QKE_mesh_bound_box_compute(me, nullptr, nullptr);
  }
}

/* The first mesh object's mesh takes the bunny's vertices and triangles. */
void mesh_make_bunny(Main *main)
{
  const BunnyMesh &b = fitted_bunny();
  MVert *mv;
  MFace *mf;
  Mesh *me = mesh_replace(main, int(b.verts.size()), int(b.tris.size()), &mv, &mf);
  if (!me) {
    return;
  }
  for (size_t i = 0; i < b.verts.size(); i++) {
    std::memcpy(mv[i].co, b.verts[i].data(), sizeof(mv[i].co));
  }
  for (size_t i = 0; i < b.tris.size(); i++) {
    mf[i].v1 = int(b.tris[i][0]);
    mf[i].v2 = int(b.tris[i][1]);
    mf[i].v3 = int(b.tris[i][2]);
    mf[i].edcode = 3;
  }
  mesh_finish(me);
}

/* A 6 x 6 grid of UV spheres of 64 segments and 32 rings filling the view, one mesh. */
void mesh_make_spheres(Main *main)
{
  constexpr int grid = 6, segments = 64, rings = 32;
  constexpr int sphere_verts = segments * (rings - 1) + 2;
  constexpr int sphere_faces = segments * rings;
  constexpr float radius = 0.36f, spacing = 0.8f;
  MVert *mv;
  MFace *mf;
  Mesh *me = mesh_replace(main, grid * grid * sphere_verts, grid * grid * sphere_faces, &mv, &mf);
  if (!me) {
    return;
  }
  for (int s = 0; s < grid * grid; s++) {
    const float cx = (float(s % grid) - 0.5f * (grid - 1)) * spacing;
    const float cy = (float(s / grid) - 0.5f * (grid - 1)) * spacing;
    /* Every other sphere higher, like a chequerboard, so they shadow their neighbours. */
    const float cz = ((s + s / grid) % 2) ? 0.25f : -0.25f;
    MVert *v = mv + s * sphere_verts;
    const int base = s * sphere_verts;
    v[0].co[0] = cx;
    v[0].co[1] = cy;
    v[0].co[2] = cz + radius;
    for (int r = 1; r < rings; r++) {
      const float theta = float(M_PI) * float(r) / float(rings);
      for (int k = 0; k < segments; k++) {
        const float phi = 2.0f * float(M_PI) * float(k) / float(segments);
        float *co = v[1 + (r - 1) * segments + k].co;
        co[0] = cx + radius * std::sin(theta) * std::cos(phi);
        co[1] = cy + radius * std::sin(theta) * std::sin(phi);
        co[2] = cz + radius * std::cos(theta);
      }
    }
    v[sphere_verts - 1].co[0] = cx;
    v[sphere_verts - 1].co[1] = cy;
    v[sphere_verts - 1].co[2] = cz - radius;
    MFace *f = mf + s * sphere_faces;
    auto ring = [&](int r, int k) { return base + 1 + (r - 1) * segments + (k % segments); };
    for (int k = 0; k < segments; k++, f++) {
      f->v1 = base;
      f->v2 = ring(1, k);
      f->v3 = ring(1, k + 1);
      f->edcode = 3;
    }
    for (int r = 1; r + 1 < rings; r++) {
      for (int k = 0; k < segments; k++, f++) {
        f->v1 = ring(r, k);
        f->v2 = ring(r + 1, k);
        f->v3 = ring(r + 1, k + 1);
        f->v4 = ring(r, k + 1);
        f->edcode = 15;
      }
    }
    for (int k = 0; k < segments; k++, f++) {
      f->v1 = ring(rings - 1, k + 1);
      f->v2 = ring(rings - 1, k);
      f->v3 = base + sphere_verts - 1;
      f->edcode = 3;
    }
  }
  mesh_finish(me);
}

/* The bunny's triangles as a POV-Ray mesh2 named Bunny, Z-up (x, y, z) written as (x, z, y). */
bool write_povray_bunny(const fs::path &path)
{
  const BunnyMesh &b = fitted_bunny();
  std::FILE *f = std::fopen(path.c_str(), "w");
  if (!f) {
    return false;
  }
  std::fprintf(f, "#declare Bunny = mesh2 {\n  vertex_vectors { %zu", b.verts.size());
  for (const auto &v : b.verts) {
    std::fprintf(f, ",\n<%.9g, %.9g, %.9g>", v[0], v[2], v[1]);
  }
  std::fprintf(f, " }\n  face_indices { %zu", b.tris.size());
  for (const auto &t : b.tris) {
    std::fprintf(f, ",\n<%u, %u, %u>", t[0], t[1], t[2]);
  }
  std::fprintf(f, " }\n}\n");
  return std::fclose(f) == 0;
}

void make_variant(Main *main, Variant v)
{
  /* The start-up document as it is, at 1920 x 1080. */
  if (v == Variant::Plain1080) {
    for (Scene *sce = static_cast<Scene *>(main->scenes.first); sce;
         sce = static_cast<Scene *>(sce->id.next)) {
      sce->r.xsch = BUNNY_W;
      sce->r.ysch = BUNNY_H;
      sce->r.size = 100;
    }
    return;
  }
  for (Scene *sce = static_cast<Scene *>(main->scenes.first); sce;
       sce = static_cast<Scene *>(sce->id.next)) {
    sce->r.mode |= R_SHADOW;
    if (v != Variant::SpotBuffer) {
      sce->r.mode |= R_RAYTRACE;
    }
  }
  for (Object *ob = static_cast<Object *>(main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (ob->type != OB_LAMP || !ob->data) {
      continue;
    }
    Lamp *la = static_cast<Lamp *>(ob->data);
    la->mode &= ~(LA_SHAD_BUF | LA_SHAD_RAY);
    if (v == Variant::SpotBuffer || v == Variant::SpotRay) {
      aim_spot(ob, la);
    }
    la->mode |= (v == Variant::SpotBuffer) ? LA_SHAD_BUF : LA_SHAD_RAY;
  }
  if (v == Variant::Bunny) {
    mesh_make_bunny(main);
    for (Scene *sce = static_cast<Scene *>(main->scenes.first); sce;
         sce = static_cast<Scene *>(sce->id.next)) {
      sce->r.xsch = BUNNY_W;
      sce->r.ysch = BUNNY_H;
      sce->r.size = 100;
      if (sce->world) {
        sce->world->mode |= WORLD_AO;
      }
    }
  }
  if (v == Variant::Spheres) {
    mesh_make_spheres(main);
    for (Scene *sce = static_cast<Scene *>(main->scenes.first); sce;
         sce = static_cast<Scene *>(sce->id.next)) {
      sce->r.xsch = BUNNY_W;
      sce->r.ysch = BUNNY_H;
      sce->r.size = 100;
    }
  }
  if (v == Variant::Mirror) {
    for (Material *ma = static_cast<Material *>(main->materials.first); ma;
         ma = static_cast<Material *>(ma->id.next)) {
      ma->mode |= MA_RAYMIRROR;
      ma->ray_mirror = 0.5f;
      ma->ray_depth = std::max<short>(ma->ray_depth, 2);
    }
  }
}

/* A folder of its own with the start-up document as cube.quorv and its variants beside it. */
const fs::path &work_folder()
{
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "qv_povray_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror(pattern.c_str());
      std::exit(1);
    }
    const fs::path dir(pattern);
    fs::copy_file(QV_STARTUP_DOC, dir / "cube.quorv");
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    QVO_register_datablock_types();
    for (Variant v : {Variant::RayShadow, Variant::Mirror, Variant::SpotBuffer, Variant::SpotRay,
                      Variant::Bunny, Variant::Plain1080, Variant::Spheres}) {
      if (v == Variant::Bunny && fitted_bunny().tris.empty()) {
        continue;
      }
      ReportList reports;
      QKE_report_list_init(&reports, RPT_PRINT);
      QuorvFileData *bfd = QVO_read_document_file(QV_STARTUP_DOC, &reports);
      if (!bfd) {
        std::fprintf(stderr, "%s: the start-up document could not be read\n", QV_STARTUP_DOC);
        std::exit(1);
      }
      make_variant(bfd->main, v);
      const std::string path = (dir / variant_file(v)).string();
      if (!QVO_write_file(bfd->main, path.c_str(), 0, &reports)) {
        std::fprintf(stderr, "%s: could not be written\n", path.c_str());
        std::exit(1);
      }
      QVO_free_document_data(bfd);
      QKE_report_list_clear(&reports);
    }
    if (!fitted_bunny().tris.empty() && !write_povray_bunny(dir / "bunny_mesh.inc")) {
      std::fprintf(stderr, "%s: could not be written\n", (dir / "bunny_mesh.inc").c_str());
      std::exit(1);
    }
    return dir;
  }();
  return folder;
}

/* The program under test: QV_BENCH_QUORVIX when set (another build to compare with), else the
 * one built beside the bench. */
std::string quorvix_exe()
{
  const char *other = std::getenv("QV_BENCH_QUORVIX");
  return other && *other ? other : QV_QUORVIX_EXE;
}

/* Runs argv with its standard output into out (thrown away when empty) and its errors thrown
 * away; true on exit status 0. */
bool run_quiet(const std::vector<std::string> &args, const fs::path &out = fs::path())
{
  std::vector<char *> argv;
  for (const std::string &a : args) {
    argv.push_back(const_cast<char *>(a.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  else {
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    return false;
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/* The frame time the program printed after "Saved: ... Time: [HH:]MM:SS.cc", in seconds; -1
 * when there is none. */
double printed_frame_seconds(const fs::path &log)
{
  std::FILE *f = std::fopen(log.c_str(), "r");
  if (!f) {
    return -1.0;
  }
  double seconds = -1.0;
  char line[1024];
  while (std::fgets(line, sizeof(line), f)) {
    const char *t = std::strstr(line, " Time: ");
    if (!t) {
      continue;
    }
    double total = 0.0, part = 0.0;
    int fields = 0;
    for (const char *c = t + 7; *c && *c != '\n'; c++) {
      if (*c == ':') {
        total = (total + part) * 60.0;
        part = 0.0;
      }
      else if (*c >= '0' && *c <= '9') {
        char *end = nullptr;
        part = std::strtod(c, &end);
        c = end - 1;
        fields++;
      }
    }
    if (fields) {
      seconds = total + part;
    }
  }
  std::fclose(f);
  return seconds;
}

/* The image's pixels as RGBA bytes; empty when it cannot be read. */
std::vector<unsigned char> image_pixels(const fs::path &png, int *w = nullptr, int *h = nullptr)
{
  IMB_library_init();
  ImBuf *ibuf = IMB_imbuf_load_file(png.c_str(), 0);
  std::vector<unsigned char> out;
  if (ibuf && ibuf->byte_pixels) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
    out.assign(p, p + size_t(ibuf->width) * size_t(ibuf->height) * 4);
    if (w) {
      *w = ibuf->width;
    }
    if (h) {
      *h = ibuf->height;
    }
  }
  if (ibuf) {
    IMB_imbuf_release(ibuf);
  }
  IMB_library_exit();
  return out;
}

/* FNV-1a over the pixel bytes. */
uint64_t pixel_digest(const std::vector<unsigned char> &px)
{
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : px) {
    h = (h ^ c) * 1099511628211ull;
  }
  return h;
}

double mean_luma(const fs::path &png)
{
  const std::vector<unsigned char> px = image_pixels(png);
  double sum = 0.0;
  for (size_t i = 0; i + 3 < px.size(); i += 4) {
    sum += (0.2126 * px[i] + 0.7152 * px[i + 1] + 0.0722 * px[i + 2]) / 255.0;
  }
  return px.empty() ? -1.0 : sum / double(px.size() / 4);
}

/* With a log, frame_s is the mean frame time the program printed (without start-up, reading the
 * document and saving the image). */
void render_loop(benchmark::State &state, const std::vector<std::string> &args,
                 const fs::path &output, const fs::path &log = fs::path())
{
  double frame = 0.0;
  for (auto _ : state) {
    if (!run_quiet(args, log)) {
      state.SkipWithError(("failed: " + args[0]).c_str());
      return;
    }
    if (!log.empty()) {
      frame += printed_frame_seconds(log);
    }
  }
  state.counters["mean_luma"] = mean_luma(output);
  if (!log.empty() && state.iterations() > 0) {
    state.counters["frame_s"] = frame / double(state.iterations());
  }
}

void quorvix_render(benchmark::State &state, Variant v)
{
  const std::string threads = std::to_string(state.range(0));
  const fs::path &dir = work_folder();
  const std::string stem = fs::path(variant_file(v)).stem().string() + "_t" + threads + "_";
  render_loop(state,
              {quorvix_exe(), "-b", (dir / variant_file(v)).string(), "-o", (dir / stem).string(),
               "-F", "PNG", "-t", threads, "-f", "1"},
              dir / (stem + "0001.png"));
}

void povray_render(benchmark::State &state, const char *scene)
{
  if (access(QV_POVRAY_EXE, X_OK) != 0) {
    state.SkipWithError("povray is not installed (Debian povray)");
    return;
  }
  const std::string threads = std::to_string(state.range(0));
  const fs::path &dir = work_folder();
  const fs::path output =
      dir / ("povray_" + fs::path(scene).stem().string() + "_t" + threads + ".png");
  render_loop(state,
              {QV_POVRAY_EXE, "+I" + (fs::path(QV_POVRAY_SCENES) / scene).string(),
               "+O" + output.string(), "+FN", "+W480", "+H270", "+A0.0", "+AM1", "+R3", "-D",
               "+WT" + threads},
              output);
}

std::vector<std::string> quorvix_args(Variant v, int threads, const fs::path &stem)
{
  return {quorvix_exe(), "-b", (work_folder() / variant_file(v)).string(), "-o", stem.string(),
          "-F", "PNG", "-t", std::to_string(threads), "-f", "1"};
}

std::vector<std::string> povray_args(const char *scene, int threads, int w, int h,
                                     const fs::path &output)
{
  return {QV_POVRAY_EXE, "+I" + (fs::path(QV_POVRAY_SCENES) / scene).string(),
          "+L" + work_folder().string(), "+O" + output.string(), "+FN", "+W" + std::to_string(w),
          "+H" + std::to_string(h), "+A0.0", "+AM1", "+R3", "-D", "+WT" + std::to_string(threads)};
}

/* Covered: a pixel whose colour differs from the top-left (background) pixel. */
double silhouette_agreement(const fs::path &a, const fs::path &b)
{
  int wa = 0, ha = 0, wb = 0, hb = 0;
  const std::vector<unsigned char> pa = image_pixels(a, &wa, &ha), pb = image_pixels(b, &wb, &hb);
  if (pa.empty() || pa.size() != pb.size() || wa != wb) {
    return -1.0;
  }
  size_t agree = 0;
  const size_t n = pa.size() / 4;
  for (size_t i = 0; i < n; i++) {
    const bool ca = std::abs(int(pa[i * 4]) - int(pa[0])) > 2;
    const bool cb = std::abs(int(pb[i * 4]) - int(pb[0])) > 2;
    agree += ca == cb;
  }
  return double(agree) / double(n);
}

/* Renders the bunny once at each thread count; the error when the images differ. */
std::string bunny_digests_check()
{
  static const std::string result = [] {
    uint64_t first = 0;
    std::string log;
    for (int t : {1, 8, 15}) {
      const fs::path stem = work_folder() / ("bunny_check_t" + std::to_string(t) + "_");
      if (!run_quiet(quorvix_args(Variant::Bunny, t, stem))) {
        return std::string("the bunny render failed at ") + std::to_string(t) + " threads";
      }
      const std::vector<unsigned char> px = image_pixels(stem.string() + "0001.png");
      if (px.empty()) {
        return std::string("no bunny image at ") + std::to_string(t) + " threads";
      }
      const uint64_t d = pixel_digest(px);
      if (t == 1) {
        first = d;
      }
      else if (d != first) {
        return "the bunny image at " + std::to_string(t) +
               " threads differs from the one at 1 thread";
      }
    }
    return std::string();
  }();
  return result;
}

void BM_QuorvixBunny(benchmark::State &state)
{
  if (fitted_bunny().tris.empty()) {
    state.SkipWithError("glmark2-data's bunny.obj cannot be had");
    return;
  }
  const std::string why = bunny_digests_check();
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  const int threads = int(state.range(0));
  const fs::path stem = work_folder() / ("bunny_t" + std::to_string(threads) + "_");
  render_loop(state, quorvix_args(Variant::Bunny, threads, stem), stem.string() + "0001.png",
              stem.string() + "log.txt");
  state.counters["digest_same_at_1_8_15"] = 1;
}

void BM_PovrayBunny(benchmark::State &state)
{
  if (access(QV_POVRAY_EXE, X_OK) != 0) {
    state.SkipWithError("povray is not installed (Debian povray)");
    return;
  }
  if (fitted_bunny().tris.empty()) {
    state.SkipWithError("glmark2-data's bunny.obj cannot be had");
    return;
  }
  const int threads = int(state.range(0));
  const fs::path output = work_folder() / ("povray_bunny_t" + std::to_string(threads) + ".png");
  render_loop(state, povray_args("bunny.pov", threads, BUNNY_W, BUNNY_H, output), output);
  const fs::path ours = work_folder() / "bunny_check_t1_0001.png";
  if (fs::exists(ours)) {
    state.counters["silhouette_agree"] = silhouette_agreement(ours, output);
  }
}

/* The 36 spheres at 1920 x 1080 with ray shadows; frame_s is the frame time the program prints,
 * the figure the thread counts are compared by. */
void BM_QuorvixSpheres(benchmark::State &state)
{
  const int threads = int(state.range(0));
  const fs::path stem = work_folder() / ("spheres_t" + std::to_string(threads) + "_");
  render_loop(state, quorvix_args(Variant::Spheres, threads, stem), stem.string() + "0001.png",
              stem.string() + "log.txt");
}

void BM_Quorvix(benchmark::State &state) { quorvix_render(state, Variant::Plain); }
void BM_Quorvix1080(benchmark::State &state)
{
  const int threads = int(state.range(0));
  const fs::path stem = work_folder() / ("cube_1080_t" + std::to_string(threads) + "_");
  render_loop(state, quorvix_args(Variant::Plain1080, threads, stem), stem.string() + "0001.png",
              stem.string() + "log.txt");
}
void BM_Povray1080(benchmark::State &state)
{
  if (access(QV_POVRAY_EXE, X_OK) != 0) {
    state.SkipWithError("povray is not installed (Debian povray)");
    return;
  }
  const int threads = int(state.range(0));
  const fs::path output = work_folder() / ("povray_cube_1080_t" + std::to_string(threads) + ".png");
  render_loop(state, povray_args("cube.pov", threads, BUNNY_W, BUNNY_H, output), output);
}
void BM_QuorvixRayShadow(benchmark::State &state) { quorvix_render(state, Variant::RayShadow); }
void BM_QuorvixRayMirror05(benchmark::State &state) { quorvix_render(state, Variant::Mirror); }
void BM_QuorvixSpotBufferShadow(benchmark::State &state)
{
  quorvix_render(state, Variant::SpotBuffer);
}
void BM_QuorvixSpotRayShadow(benchmark::State &state) { quorvix_render(state, Variant::SpotRay); }
void BM_Povray(benchmark::State &state) { povray_render(state, "cube.pov"); }
void BM_PovrayMirror05(benchmark::State &state) { povray_render(state, "cube_mirror.pov"); }
void BM_PovraySpot(benchmark::State &state) { povray_render(state, "cube_spot.pov"); }

#define QV_THREADS(b) BENCHMARK(b)->Arg(1)->Arg(8)->Arg(15)->UseRealTime()->Unit(benchmark::kMillisecond)
QV_THREADS(BM_Quorvix);
QV_THREADS(BM_QuorvixRayShadow);
QV_THREADS(BM_QuorvixRayMirror05);
QV_THREADS(BM_QuorvixSpotBufferShadow);
QV_THREADS(BM_QuorvixSpotRayShadow);
QV_THREADS(BM_Povray);
QV_THREADS(BM_PovrayMirror05);
QV_THREADS(BM_PovraySpot);
QV_THREADS(BM_Quorvix1080);
QV_THREADS(BM_Povray1080);
QV_THREADS(BM_QuorvixBunny);
QV_THREADS(BM_PovrayBunny);
QV_THREADS(BM_QuorvixSpheres);

} // namespace

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(work_folder(), ec);
  return 0;
}
