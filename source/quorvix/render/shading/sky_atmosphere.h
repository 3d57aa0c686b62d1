/* The physical sky and atmosphere of sun lamps: set up once per lamp during conversion, then
 * read by any number of render threads. */
#pragma once

struct SunSkyRecord;

void sunsky_init(SunSkyRecord *record, float turbidity, const float to_sun[3],
                 float horizon_brightness, float spread, float sun_brightness, float sun_size,
                 float backscattered_light, float skyblendfac, short skyblendtype,
                 float sky_exposure, short sky_colorspace);
void atmosphere_init(SunSkyRecord *record, float sun_intensity, float mie_mult, float ray_mult,
                     float inscatter_mult, float extinction_mult, float distance_mult);
/* CIE XYZ of the sky in a world-space direction (z up); directions below the horizon are lifted
 * to it. */
void sky_xyz_radiance_dir(const SunSkyRecord *record, const float dir[3], float xyz[3]);
/* CIE XYZ of the sky for a view at theta from the zenith and azimuth phi. */
void sky_xyz_radiance(const SunSkyRecord *record, float theta, float phi, float xyz[3]);
/* sky_xyz_radiance_dir converted to RGB in the record's colour space. */
void sky_rgb_dir(const SunSkyRecord *record, const float dir[3], float rgb[3]);
/* Extinction and inscattering of rgb seen along view over distance s. */
void atmosphere_shade(const SunSkyRecord *record, const float view[3], float s, float rgb[3]);
/* The angle between two directions given by zenith angle and azimuth. */
float sky_angle_between(float thetav, float phiv, float theta, float phi);
/* Sunlight after the atmosphere at zenith angle theta for an integer turbidity. */
void sunlight_attenuated(float theta, int turbidity, float rgb[3]);
