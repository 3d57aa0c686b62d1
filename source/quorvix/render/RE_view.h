/* Pixel filters, the camera and window of a session, and sticky texture coordinates taken
 * from the camera view. Main thread, except RE_filter_value (any thread). */
#pragma once

struct Object;
struct RenderSession;
struct Scene;
struct View3D;
struct rctf;

/* RenderData.filtertype */
#define R_FILTER_BOX 0
#define R_FILTER_TENT 1
#define R_FILTER_QUAD 2
#define R_FILTER_CUBIC 3
#define R_FILTER_CATROM 4
#define R_FILTER_GAUSS 5
#define R_FILTER_MITCH 6

/* The weight of a filter kind at distance x; 0 for an unknown kind. */
float RE_filter_value(int filter_type, float x);

/* The camera object's projection over the session's image: window matrix, view plane,
 * clipping, lens, pixel aspect and pixel size; sets the orthographic and panorama bits. */
void RE_camera_set(RenderSession *re, Object *camera);
/* Sets the settings' frame, runs RE_camera_set and copies the window matrix into out. */
void RE_camera_window_get(RenderSession *re, Object *camera, int frame, float out[4][4]);
/* A perspective window over viewplane between the clipping distances. */
void RE_view_set_window(RenderSession *re, const rctf *viewplane, float clip_start, float clip_end);
/* The world-to-camera matrix and its inverse. */
void RE_view_set_matrix(RenderSession *re, const float mat[4][4]);

/* Gives every selected, visible, local mesh on the view's layers new sticky coordinates: its
 * vertices projected by the scene camera. Prints why when there is no view, no camera or an
 * object in edit mode. */
void RE_sticky_make(Scene *scene, View3D *v3d);
