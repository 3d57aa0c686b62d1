/* The transition a 3D-view region runs towards a new view (owned by RegionView3D.sms). */
#pragma once

struct SmoothViewStore {
  float start_dist, end_dist;
  float start_lens, end_lens;
  float start_quat[4], end_quat[4];
  float start_ofs[3], end_ofs[3];
  int to_camera;  /* the transition ends in camera view */
  int start_view; /* the view number restored at the end */
  double duration; /* seconds */
};

static_assert(sizeof(SmoothViewStore) == 88, "SmoothViewStore: 88 bytes");
