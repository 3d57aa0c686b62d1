/* Shared by the volume tests: a session with closed boxes as render objects and instances, the
 * session's ray tree built from them, and whole volume materials, shading points and lamps. */
#pragma once

#include "convert_fixture.h"

#include "RE_raytrace.h"
#include "group_types.h"
#include "ray_scene.h"
#include "render_lamp.h"
#include "shading_point.h"
#include "volume_precache.h"
#include "volumetric.h"

#include <cstring>
#include <deque>

struct VolumeFixture : ConvertFixture {
  Material volume, solid;
  std::deque<RenderLamp> lamps;
  std::deque<GroupObject> lamp_links;

  void SetUp() override
  {
    ConvertFixture::SetUp();
    re->settings.raytrace_structure = 0;
    re->settings.raytrace_options = 0;
    re->settings.ocres = 64;
    re->settings.threads = 1;
    std::memset(static_cast<void *>(&volume), 0, sizeof(volume));
    std::memset(static_cast<void *>(&solid), 0, sizeof(solid));
    solid.mode = MA_TRACEBLE;
    solid.material_type = MA_TYPE_SURFACE;
    volume.material_type = MA_TYPE_VOLUME;
    VolumeSettings &vol = volume.vol;
    vol.density = 1.0f;
    vol.density_scale = 1.0f;
    vol.stepsize = 0.1f;
    vol.stepsize_type = RE_VOL_STEP_CONSTANT;
    vol.shade_type = RE_VOL_SHADE_SHADELESS;
    vol.depth_cutoff = 0.0f;
    vol.precache_resolution = 50;
    vol.ms_diff = 1.0f;
    vol.ms_intensity = 1.0f;
    vol.ms_spread = 0.2f;
    for (int c = 0; c < 3; c++) {
      vol.transmission_col[c] = 0.0f; /* extinction 1 per channel */
      vol.reflection_col[c] = 1.0f;
      vol.emission_col[c] = 1.0f;
    }
    vol.reflection = 1.0f;
    vol.scattering = 0.0f;
  }

  void TearDown() override
  {
    RE_volume_precache_free(re);
    ray_scene_free(re);
    re->lights.first = re->lights.last = nullptr;
    ConvertFixture::TearDown();
  }

  /* The closed box between lo and hi as six quads of material ma, wound outwards. */
  ObjectRen *box(const float lo[3], const float hi[3], Material *ma)
  {
    ObjectRen *obr = rdb_new_object(re, nullptr, nullptr, 0, 0, 1);
    RenderVertex *v[8];
    for (int i = 0; i < 8; i++) {
      v[i] = findOrAddVert(obr, obr->totvert++);
      v[i]->co[0] = (i & 1) ? hi[0] : lo[0];
      v[i]->co[1] = (i & 2) ? hi[1] : lo[1];
      v[i]->co[2] = (i & 4) ? hi[2] : lo[2];
    }
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto &q : quads) {
      RenderFace *f = findOrAddVlak(obr, obr->totface++);
      f->v1 = v[q[0]];
      f->v2 = v[q[1]];
      f->v3 = v[q[2]];
      f->v4 = v[q[3]];
      f->mat = ma;
    }
    return obr;
  }

  ObjectInstanceRen *instance(ObjectRen *obr)
  {
    return rdb_new_instance(re, obr, obr->object, nullptr, 0, 0, nullptr, 1);
  }

  /* Builds the session's ray tree and makes the session the one shading reads. */
  void trace_ready()
  {
    ray_scene_build(re);
    render_active = re;
  }

  RenderLamp *sun(const float direction[3], float energy = 1.0f)
  {
    lamps.emplace_back();
    RenderLamp *lar = &lamps.back();
    std::memset(static_cast<void *>(lar), 0, sizeof(*lar));
    lar->type = LA_SUN;
    lar->lay = 1;
    lar->energy = energy;
    lar->r = lar->g = lar->b = energy;
    QVI_v3_copy(lar->direction, direction);
    QVI_v3_normalize(lar->direction);
    lamp_links.emplace_back();
    GroupObject *go = &lamp_links.back();
    std::memset(static_cast<void *>(go), 0, sizeof(*go));
    go->lampren = lar;
    QVI_list_push_back(&re->lights, go);
    return lar;
  }

  /* A point of the volume material seen along view, on thread 0, layer 1. */
  ShadingPoint point(Material *ma, ObjectInstanceRen *obi = nullptr)
  {
    ShadingPoint shi;
    std::memset(static_cast<void *>(&shi), 0, sizeof(shi));
    shi.material = ma;
    shi.instance = obi;
    shi.object = obi ? obi->object_ren : nullptr;
    shi.lay = 1;
    shi.mask = 1;
    shi.view[2] = -1.0f;
    return shi;
  }
};
