/* Shared pieces of the image texture lookups: pixel reads, the box sample, the footprint of a
 * filtered lookup and its finishing. */
#pragma once

struct Image;
struct ImBuf;
struct Tex;
struct TextureSampleResult;

/* The filtered lookup's coordinate, footprint half-sizes and derivative vectors in 0..1 units. */
struct ImageFootprint {
  float fx, fy;
  float minx, miny;
  float dx[2], dy[2];
  float field_offset_y;
  bool repeat, extend;
};

/* Pixel (x, y), inside the buffer, as RGBA floats; pixel_offset shifts byte pixels to the second
 * field. */
void image_pixel_read(const ImBuf *ibuf, int x, int y, int pixel_offset, float out[4]);
/* The byte-pixel offset of the second field while the render does it, else 0. */
int image_second_field_offset(const ImBuf *ibuf);
/* Box-filtered average of the rectangle (0..1 units) with repeat, extend or clip edges; alpha 1
 * without use_alpha. */
void image_box_sample(const ImBuf *ibuf, float xmin, float xmax, float ymin, float ymax,
                      bool repeat, bool extend, bool use_alpha, int pixel_offset, float out[4]);
/* The buffer of the texture's image (or ibuf without an image) with pixels, else null. */
const ImBuf *image_texture_buffer(const Tex *tex, Image *ima, const ImBuf *ibuf);
/* The start of a filtered lookup: zeroed result, the buffer (null: none), its mipmaps and the
 * alpha flag. */
const ImBuf *image_filtered_begin(const Tex *tex, Image *ima, const ImBuf *ibuf,
                                  TextureSampleResult *res);
/* Builds the mipmaps a texture asks for under the image lock. */
void image_mipmaps_ensure(const Tex *tex, const ImBuf *ibuf);
/* Coordinates, footprint and checker tiles; false when the checker tile is hidden. */
bool image_texture_footprint(const Tex *tex, const ImBuf *ibuf, const float co[3],
                             const float dx[3], const float dy[3], ImageFootprint *fp);
/* Edge handling; false when the footprint lies wholly outside a clipped image. floor_repeat
 * wraps repeat coordinates by their floor. */
bool image_texture_edges(const Tex *tex, const float co[3], ImageFootprint *fp,
                         bool floor_repeat);
/* The filtered colour col into res: colour adjustment, intensity and alpha, normal map and
 * un-premultiplying. */
void image_texture_finish_filtered(const Tex *tex, const float col[4], TextureSampleResult *res);

int image_texture_lookup(const Tex *tex, Image *ima, const ImBuf *ibuf, const float co[3],
                         TextureSampleResult *res);
int image_texture_lookup_filtered(const Tex *tex, Image *ima, const ImBuf *ibuf,
                                  const float co[3], const float dx[3], const float dy[3],
                                  TextureSampleResult *res);
/* EWA, FELINE and AREA. */
int image_texture_lookup_anisotropic(const Tex *tex, Image *ima, const ImBuf *ibuf,
                                     const float co[3], const float dx[3], const float dy[3],
                                     TextureSampleResult *res);
/* The IMAGE evaluator of the dispatcher. */
int image_texture_evaluate(const Tex *tex, const float co[3], const float dx[3],
                           const float dy[3], int use_derivatives, TextureSampleResult *res,
                           short thread);
/* The image-buffer questions of the slot code, for the texture's image and image user. */
int image_texture_has_byte_buffer(const Tex *tex);
int image_texture_buffer_size(const Tex *tex, int *width, int *height);
/* The filter weight table w[i] = (exp(-2i/255) - exp(-2)) / (1 - exp(-2)). */
const float *image_filter_weights(void);

struct MTex;
struct ShadingPoint;
/* Maps co (and dx, dy while oversampling) of an image slot to image coordinates in co[0..1];
 * shi (or null) gives the face and face normal of the cube projection. */
void texture_2d_mapping(const MTex *slot, const ShadingPoint *shi, float co[3], float dx[3],
                        float dy[3]);
