#pragma once

/* Texture coordinates of 3-D positions as seen through a camera object or through a 3-D view,
 * for the UV unwrap tools. Matrices are row-layout float[4][4] (a point is a row vector). The
 * projections allocate nothing; only QVI_uvproject_camera_info does. Thread-safe. */

struct Object;

/* Projection parameters of one camera, computed once per unwrap. */
struct UvCameraInfo {
  float camangle; /* half the field of view */
  float camsize;  /* tan(camangle) for a perspective camera, the ortho scale otherwise */
  float xasp, yasp;
  float shiftx, shifty; /* 0.5 minus the camera's lens shift */
  float rotmat[4][4];   /* extra rotation applied first, when do_rotmat */
  float caminv[4][4];   /* inverse of the camera object's world matrix */
  short do_persp, do_pano, do_rotmat;
};

/* Parameters of the camera object ob seen on a width x height output; rotmat may be null.
 * Null when ob is null, is not a camera object with camera data, the sizes are not positive, or
 * its world matrix cannot be inverted. Free with QVI_uvproject_camera_info_free. */
UvCameraInfo *QVI_uvproject_camera_info(const Object *ob, const float rotmat[4][4], float width,
                                        float height);
/* Null is ignored. */
void QVI_uvproject_camera_info_free(UvCameraInfo *uci);
/* uv of position co through the camera; (shiftx, shifty) on the view axis. */
void QVI_uvproject_from_camera(float uv[2], const float co[3], const UvCameraInfo *uci);
/* uv of co through a view: transformed by rotmat, then by the projection persmat, mapped to the
 * width x height area and normalised to the unit square of its longer side. */
void QVI_uvproject_from_view(float uv[2], const float co[3], const float persmat[4][4],
                             const float rotmat[4][4], float width, float height);
/* uv = (-x, z) of co transformed by rotmat; returns uv. */
float *QVI_uvproject_from_view_ortho(float uv[2], const float co[3], const float rotmat[4][4]);
