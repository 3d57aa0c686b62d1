"""The properties editor's data tab for a lamp: the lamp block, its preview, light, shadow,
the sky of a sun, the shape of an area lamp, the cone of a spot and a custom falloff curve."""

from properties_panels import PropertiesPanel


class LampButtonsPanel(PropertiesPanel):
    qv_context = "data"

    def poll(self, context):
        return context.lamp is not None


class DATA_PT_context_lamp(LampButtonsPanel):
    qv_idname = "DATA_PT_context_lamp"
    qv_label = ""
    qv_show_header = False

    def draw(self, context):
        if context.object is not None:
            self.layout.template_ID(context.object, "data")


class DATA_PT_preview(LampButtonsPanel):
    qv_idname = "DATA_PT_preview"
    qv_label = "Preview"

    def draw(self, context):
        self.layout.template_preview(context.lamp)


class DATA_PT_lamp(LampButtonsPanel):
    qv_idname = "DATA_PT_lamp"
    qv_label = "Lamp"

    def draw(self, context):
        layout = self.layout
        lamp = context.lamp
        layout.row().prop(lamp, "type", expand=True)
        split = layout.split()
        col = split.column()
        sub = col.column()
        sub.prop(lamp, "color", text="")
        sub.prop(lamp, "energy")
        if lamp.type in ('POINT', 'SPOT'):
            sub.label(text="Falloff:")
            sub.prop(lamp, "falloff_type", text="")
            sub.prop(lamp, "distance")
            if lamp.falloff_type == 'LINEAR_QUADRATIC_WEIGHTED':
                col.label(text="Attenuation Factors:")
                sub = col.column(align=True)
                sub.prop(lamp, "linear_attenuation", slider=True, text="Linear")
                sub.prop(lamp, "quadratic_attenuation", slider=True, text="Quadratic")
            col.prop(lamp, "sphere")
        if lamp.type == 'AREA':
            col.prop(lamp, "distance")
            col.prop(lamp, "gamma")
        col = split.column()
        col.prop(lamp, "negative")
        col.prop(lamp, "layer", text="This Layer Only")
        col.prop(lamp, "specular")
        col.prop(lamp, "diffuse")


class DATA_PT_sunsky(LampButtonsPanel):
    qv_idname = "DATA_PT_sunsky"
    qv_label = "Sky & Atmosphere"

    def poll(self, context):
        return context.lamp is not None and context.lamp.type == 'SUN'

    def draw(self, context):
        layout = self.layout
        sky = context.lamp.sky
        layout.prop(sky, "use_sky")
        split = layout.split()
        col = split.column()
        col.active = sky.use_sky
        col.prop(sky, "sky_blend_type", text="Blend Mode")
        col.prop(sky, "sky_blend", text="Factor")
        col.prop(sky, "sky_color_space", text="Color Space")
        col.prop(sky, "sky_exposure", text="Exposure")
        col = split.column()
        col.active = sky.use_sky
        col.prop(sky, "horizon_brightness", text="Brightness")
        col.prop(sky, "spread", text="Spread")
        col.prop(sky, "sun_brightness", text="Sun Brightness")
        col.prop(sky, "sun_size", text="Sun Size")
        col.prop(sky, "backscattered_light", slider=True, text="Back Light")
        layout.prop(sky, "use_atmosphere")
        split = layout.split()
        col = split.column()
        col.active = sky.use_atmosphere
        col.prop(sky, "sun_intensity", text="Sun")
        col.prop(sky, "atmosphere_turbidity", text="Turbidity")
        col = split.column()
        col.active = sky.use_atmosphere
        col.prop(sky, "atmosphere_inscattering", slider=True, text="Inscattering")
        col.prop(sky, "atmosphere_extinction", slider=True, text="Extinction")
        col.prop(sky, "atmosphere_distance_factor", text="Distance")


class DATA_PT_shadow(LampButtonsPanel):
    qv_idname = "DATA_PT_shadow"
    qv_label = "Shadow"

    def poll(self, context):
        return context.lamp is not None and context.lamp.type != 'HEMI'

    def draw(self, context):
        layout = self.layout
        lamp = context.lamp
        layout.row().prop(lamp, "shadow_method", expand=True)
        if lamp.shadow_method == 'NOSHADOW':
            return
        split = layout.split()
        col = split.column()
        col.prop(lamp, "shadow_color", text="")
        col = split.column()
        col.prop(lamp, "shadow_layer", text="This Layer Only")
        col.prop(lamp, "only_shadow")
        if lamp.shadow_method == 'RAY_SHADOW':
            col = layout.column()
            col.label(text="Sampling:")
            col.row().prop(lamp, "shadow_ray_sampling_method", expand=True)
            split = layout.split()
            col = split.column()
            if lamp.type == 'AREA':
                col.prop(lamp, "shadow_ray_samples_x", text="Samples X")
                col.prop(lamp, "shadow_ray_samples_y", text="Samples Y")
            else:
                col.prop(lamp, "shadow_ray_samples", text="Samples")
                col.prop(lamp, "shadow_soft_size", text="Soft Size")
            col = split.column()
            if lamp.shadow_ray_sampling_method == 'ADAPTIVE_QMC':
                col.prop(lamp, "shadow_adaptive_threshold", text="Threshold")
            elif lamp.type == 'AREA' and lamp.shadow_ray_sampling_method == 'CONSTANT_JITTERED':
                col.prop(lamp, "umbra")
                col.prop(lamp, "dither")
                col.prop(lamp, "jitter")
        elif lamp.shadow_method == 'BUFFER_SHADOW':
            layout.label(text="Buffer Type:")
            layout.row().prop(lamp, "shadow_buffer_type", expand=True)
            split = layout.split()
            col = split.column()
            col.label(text="Filter Type:")
            col.prop(lamp, "shadow_filter_type", text="")
            sub = col.column(align=True)
            sub.prop(lamp, "shadow_buffer_soft", text="Soft")
            sub.prop(lamp, "shadow_buffer_bias", text="Bias")
            col = split.column()
            col.label(text="Sample Buffers:")
            col.prop(lamp, "shadow_sample_buffers", text="")
            sub = col.column(align=True)
            sub.prop(lamp, "shadow_buffer_size", text="Size")
            sub.prop(lamp, "shadow_buffer_samples", text="Samples")
            if lamp.shadow_buffer_type == 'DEEP':
                col.prop(lamp, "compression_threshold")
            split = layout.split()
            col = split.column()
            col.prop(lamp, "auto_clip_start", text="Autoclip Start")
            sub = col.column()
            sub.active = not lamp.auto_clip_start
            sub.prop(lamp, "shadow_buffer_clip_start", text="Clip Start")
            col = split.column()
            col.prop(lamp, "auto_clip_end", text="Autoclip End")
            sub = col.column()
            sub.active = not lamp.auto_clip_end
            sub.prop(lamp, "shadow_buffer_clip_end", text=" Clip End")


class DATA_PT_area(LampButtonsPanel):
    qv_idname = "DATA_PT_area"
    qv_label = "Area Shape"

    def poll(self, context):
        return context.lamp is not None and context.lamp.type == 'AREA'

    def draw(self, context):
        layout = self.layout
        lamp = context.lamp
        layout.row().prop(lamp, "shape", expand=True)
        sub = layout.column(align=True)
        if lamp.shape == 'SQUARE':
            sub.prop(lamp, "size")
        else:
            sub.prop(lamp, "size", text="Size X")
            sub.prop(lamp, "size_y", text="Size Y")


class DATA_PT_spot(LampButtonsPanel):
    qv_idname = "DATA_PT_spot"
    qv_label = "Spot Shape"

    def poll(self, context):
        return context.lamp is not None and context.lamp.type == 'SPOT'

    def draw(self, context):
        layout = self.layout
        lamp = context.lamp
        split = layout.split()
        col = split.column()
        sub = col.column()
        sub.prop(lamp, "spot_size", text="Size")
        sub.prop(lamp, "spot_blend", text="Blend", slider=True)
        col.prop(lamp, "square")
        col.prop(lamp, "show_cone")
        col = split.column()
        col.prop(lamp, "halo")
        sub = col.column(align=True)
        sub.active = lamp.halo
        sub.prop(lamp, "halo_intensity", text="Intensity")
        if lamp.shadow_method == 'BUFFER_SHADOW':
            sub.prop(lamp, "halo_step", text="Step")


class DATA_PT_falloff_curve(LampButtonsPanel):
    qv_idname = "DATA_PT_falloff_curve"
    qv_label = "Falloff Curve"
    qv_default_closed = True

    def poll(self, context):
        lamp = context.lamp
        return (lamp is not None and lamp.type in ('POINT', 'SPOT') and
                lamp.falloff_type == 'CUSTOM_CURVE')

    def draw(self, context):
        self.layout.template_curve_mapping(context.lamp, "falloff_curve")


classes = [
    DATA_PT_context_lamp,
    DATA_PT_preview,
    DATA_PT_lamp,
    DATA_PT_sunsky,
    DATA_PT_shadow,
    DATA_PT_area,
    DATA_PT_spot,
    DATA_PT_falloff_curve,
]
