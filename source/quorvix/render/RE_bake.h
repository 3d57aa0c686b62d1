/* Baking: shading rendered into the UV images of objects instead of a camera image. The caller
 * builds a bake database, bakes every qualifying face, then frees the database with
 * render_db_free. */
#pragma once

struct Image;
struct ImBuf;
struct Object;
struct RenderSession;
struct Main;
struct Scene;

/* RenderData.bake_mode; 0 bakes lighting only. */
#define RE_BAKE_LIGHT 0
#define RE_BAKE_ALL 1
#define RE_BAKE_AO 2
#define RE_BAKE_NORMALS 3
#define RE_BAKE_TEXTURE 4
#define RE_BAKE_DISPLACEMENT 5
#define RE_BAKE_SHADOW 6

/* RenderData.bake_flag */
#define RE_BAKE_CLEAR 0x1
#define RE_BAKE_OSA 0x2
#define RE_BAKE_TO_ACTIVE 0x4
#define RE_BAKE_NORMALIZE 0x8

/* RenderData.bake_normal_space */
#define RE_BAKE_SPACE_CAMERA 0
#define RE_BAKE_SPACE_WORLD 1
#define RE_BAKE_SPACE_OBJECT 2
#define RE_BAKE_SPACE_TANGENT 3

/* Builds re's database from scene (of the database main) at layer bits lay for a bake of kind;
 * actob (or null) is the active object of a selected-to-active bake. */
void render_db_build_for_bake(RenderSession *re, Main *main, Scene *scene, unsigned int lay,
                              int kind, Object *actob);

/* Bakes every face of the selected objects (with actob: the active object's, shading what the
 * other selected objects show along its normals) into their UV images; the number of faces
 * baked. update_flag (or null) is set to 1 after every face. */
int RE_bake_shade_all_selected(RenderSession *re, int type, Object *actob, short *update_flag);
/* Frees the database the bake build made. */
void render_db_free(RenderSession *re);
/* The image most recently started by the last bake. */
Image *RE_bake_last_image(void);

/* One step of mask growth: every 0 next to a non-zero texel becomes 1. */
void bake_mask_extend(int width, char *mask, int height);
/* Clears (all four channels) every texel whose mask entry equals value. */
void bake_mask_clear(ImBuf *ibuf, char value, const char *mask);
/* The 8-bit value of a colour channel: 0 at or below 0, 255 above 0.998039186. */
unsigned char bake_channel_to_byte(float c);
