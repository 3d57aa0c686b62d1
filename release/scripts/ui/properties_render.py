"""The properties editor's render tab: rendering, layers, dimensions, anti-aliasing, motion
blur, shading, output, performance, post processing, stamp, baking and simplification."""

from properties_panels import PropertiesPanel


class RenderButtonsPanel(PropertiesPanel):
    qv_context = "render"

    def poll(self, context):
        return context.scene is not None


class RENDER_PT_render(RenderButtonsPanel):
    qv_idname = "RENDER_PT_render"
    qv_label = "Render"

    def draw(self, context):
        layout = self.layout
        rd = context.scene.render
        row = layout.row()
        row.operator("render.render", text="Image", icon='RENDER_STILL')
        row.operator("render.render", text="Animation", icon='RENDER_ANIMATION').animation = True
        layout.prop(rd, "display_mode", text="Display")


class RENDER_PT_layers(RenderButtonsPanel):
    qv_idname = "RENDER_PT_layers"
    qv_label = "Layers"
    qv_default_closed = True

    def draw(self, context):
        layout = self.layout
        scene = context.scene
        rd = scene.render
        row = layout.row()
        row.template_list(rd, "layers", rd, "active_layer_index", rows=2)
        col = row.column(align=True)
        col.operator("scene.render_layer_add", icon='ZOOMIN', text="")
        col.operator("scene.render_layer_remove", icon='ZOOMOUT', text="")
        layer = None
        if 0 <= rd.active_layer_index < len(rd.layers):
            layer = rd.layers[rd.active_layer_index]
        if layer is None:
            return
        layout.prop(layer, "name")
        split = layout.split()
        split.column().prop(scene, "layers", text="Scene")
        split.column().prop(layer, "visible_layers", text="Layer")
        split = layout.split()
        col = split.column()
        col.prop(layer, "light_override", text="Light")
        col.prop(layer, "material_override", text="Material")
        col = split.column()
        col.prop(layer, "zmask")
        col.prop(layer, "all_z")
        split = layout.split()
        col = split.column()
        col.label(text="Include:")
        for name in ("solid", "halo", "ztransp", "sky", "edge", "strand"):
            col.prop(layer, name)
        col = split.column()
        col.label(text="Passes:")
        for name in ("pass_combined", "pass_z", "pass_vector", "pass_normal", "pass_uv",
                     "pass_mist", "pass_object_index", "pass_color", "pass_diffuse",
                     "pass_specular", "pass_shadow", "pass_ao", "pass_reflection",
                     "pass_refraction", "pass_indirect", "pass_emit", "pass_environment"):
            col.prop(layer, name)


class RENDER_PT_dimensions(RenderButtonsPanel):
    qv_idname = "RENDER_PT_dimensions"
    qv_label = "Dimensions"

    def draw(self, context):
        layout = self.layout
        scene = context.scene
        rd = scene.render
        split = layout.split()
        col = split.column()
        sub = col.column(align=True)
        sub.label(text="Resolution:")
        sub.prop(rd, "resolution_x", text="X")
        sub.prop(rd, "resolution_y", text="Y")
        sub.prop(rd, "resolution_percentage", text="")
        sub.label(text="Aspect Ratio:")
        sub.prop(rd, "pixel_aspect_x", text="X")
        sub.prop(rd, "pixel_aspect_y", text="Y")
        row = col.row()
        row.prop(rd, "use_border", text="Border")
        sub = row.row()
        sub.active = rd.use_border
        sub.prop(rd, "crop_to_border", text="Crop")
        col = split.column()
        sub = col.column(align=True)
        sub.label(text="Frame Range:")
        sub.prop(scene, "frame_start", text="Start")
        sub.prop(scene, "frame_end", text="End")
        sub.prop(scene, "frame_step", text="Step")
        sub.label(text="Frame Rate:")
        sub.prop(rd, "fps")
        sub.prop(rd, "fps_base", text="/")


class RENDER_PT_antialiasing(RenderButtonsPanel):
    qv_idname = "RENDER_PT_antialiasing"
    qv_label = "Anti-Aliasing"

    def draw_header(self, context):
        self.layout.prop(context.scene.render, "render_antialiasing", text="")

    def draw(self, context):
        layout = self.layout
        rd = context.scene.render
        layout.active = rd.render_antialiasing
        split = layout.split()
        col = split.column()
        col.row().prop(rd, "antialiasing_samples", expand=True)
        col.prop(rd, "full_sample")
        col = split.column()
        col.prop(rd, "pixel_filter", text="")
        col.prop(rd, "filter_size", text="Size", slider=True)


class RENDER_PT_motion_blur(RenderButtonsPanel):
    qv_idname = "RENDER_PT_motion_blur"
    qv_label = "Full Sample Motion Blur"
    qv_default_closed = True

    def draw_header(self, context):
        self.layout.prop(context.scene.render, "motion_blur", text="")

    def draw(self, context):
        rd = context.scene.render
        row = self.layout.row()
        row.active = rd.motion_blur
        row.prop(rd, "motion_blur_samples")


class RENDER_PT_shading(RenderButtonsPanel):
    qv_idname = "RENDER_PT_shading"
    qv_label = "Shading"

    def draw(self, context):
        layout = self.layout
        rd = context.scene.render
        split = layout.split()
        col = split.column()
        col.prop(rd, "use_textures", text="Textures")
        col.prop(rd, "use_shadows", text="Shadows")
        col.prop(rd, "use_sss", text="Subsurface Scattering")
        col.prop(rd, "use_envmaps", text="Environment Map")
        col = split.column()
        col.prop(rd, "use_raytracing", text="Ray Tracing")
        sub = col.column()
        sub.active = rd.use_raytracing
        sub.prop(rd, "raytrace_structure", text="")
        if rd.raytrace_structure == 'OCTREE':
            sub.prop(rd, "octree_resolution", text="Resolution")
        col.prop(rd, "color_management")
        col.prop(rd, "alpha_mode", text="Alpha")


class RENDER_PT_output(RenderButtonsPanel):
    qv_idname = "RENDER_PT_output"
    qv_label = "Output"

    def draw(self, context):
        layout = self.layout
        rd = context.scene.render
        layout.prop(rd, "output_path", text="")
        split = layout.split()
        col = split.column()
        col.prop(rd, "file_format", text="")
        col.row().prop(rd, "color_mode", text="Color", expand=True)
        col = split.column()
        col.prop(rd, "use_file_extension")
        col.prop(rd, "use_overwrite")
        col.prop(rd, "use_placeholder")
        if rd.file_format in ('JPEG', 'AVI_JPEG'):
            layout.prop(rd, "file_quality", slider=True)
        elif rd.file_format in ('OPEN_EXR', 'MULTILAYER'):
            split = layout.split()
            col = split.column()
            col.label(text="Codec:")
            col.prop(rd, "exr_codec", text="")
            col = split.column()
            col.prop(rd, "exr_half")
            col.prop(rd, "exr_zbuf")
            col.prop(rd, "exr_preview")
        elif rd.file_format == 'CINEON' or rd.file_format == 'DPX':
            split = layout.split()
            col = split.column()
            col.prop(rd, "cineon_log", text="Convert to Log")
            col = split.column(align=True)
            col.active = rd.cineon_log
            col.prop(rd, "cineon_black", text="Black")
            col.prop(rd, "cineon_white", text="White")
            col.prop(rd, "cineon_gamma", text="Gamma")
        elif rd.file_format == 'TIFF':
            layout.prop(rd, "tiff_bit")


class RENDER_PT_performance(RenderButtonsPanel):
    qv_idname = "RENDER_PT_performance"
    qv_label = "Performance"
    qv_default_closed = True

    def draw(self, context):
        layout = self.layout
        rd = context.scene.render
        split = layout.split()
        col = split.column(align=True)
        col.label(text="Threads:")
        col.row().prop(rd, "threads_mode", expand=True)
        sub = col.column()
        sub.enabled = rd.threads_mode == 'FIXED'
        sub.prop(rd, "threads")
        col.label(text="Tiles:")
        col.prop(rd, "parts_x", text="X")
        col.prop(rd, "parts_y", text="Y")
        col = split.column()
        col.label(text="Memory:")
        col.prop(rd, "save_buffers")
        col.prop(rd, "free_image_textures")
        col.prop(rd, "free_unused_nodes")
        col.label(text="Acceleration structure:")
        col.prop(rd, "use_instances", text="Instances")
        col.prop(rd, "use_local_coords", text="Local Coordinates")


class RENDER_PT_post_processing(RenderButtonsPanel):
    qv_idname = "RENDER_PT_post_processing"
    qv_label = "Post Processing"
    qv_default_closed = True

    def draw(self, context):
        layout = self.layout
        rd = context.scene.render
        split = layout.split()
        col = split.column()
        col.prop(rd, "use_compositing")
        col.prop(rd, "use_sequencer")
        col.prop(rd, "dither_intensity", text="Dither", slider=True)
        col = split.column()
        col.prop(rd, "fields", text="Fields")
        sub = col.column()
        sub.active = rd.fields
        sub.row().prop(rd, "field_order", expand=True)
        sub.prop(rd, "fields_still", text="Still")
        col.prop(rd, "edge")
        sub = col.column()
        sub.active = rd.edge
        sub.prop(rd, "edge_threshold", text="Threshold", slider=True)
        sub.prop(rd, "edge_color", text="")


class RENDER_PT_stamp(RenderButtonsPanel):
    qv_idname = "RENDER_PT_stamp"
    qv_label = "Stamp"
    qv_default_closed = True

    def draw_header(self, context):
        self.layout.prop(context.scene.render, "render_stamp", text="")

    def draw(self, context):
        layout = self.layout
        rd = context.scene.render
        layout.active = rd.render_stamp
        split = layout.split()
        col = split.column()
        for name in ("stamp_time", "stamp_date", "stamp_render_time", "stamp_frame",
                     "stamp_scene", "stamp_camera", "stamp_filename", "stamp_marker",
                     "stamp_sequencer_strip"):
            col.prop(rd, name)
        col = split.column()
        col.active = rd.render_stamp
        col.prop(rd, "stamp_foreground", slider=True)
        col.prop(rd, "stamp_background", slider=True)
        col.prop(rd, "stamp_font_size", text="Font Size")
        row = layout.split(percentage=0.2)
        row.prop(rd, "stamp_note", text="Note")
        sub = row.row()
        sub.active = rd.stamp_note
        sub.prop(rd, "stamp_note_text", text="")


class RENDER_PT_bake(RenderButtonsPanel):
    qv_idname = "RENDER_PT_bake"
    qv_label = "Bake"
    qv_default_closed = True

    def draw(self, context):
        layout = self.layout
        rd = context.scene.render
        layout.prop(rd, "bake_type")
        if rd.bake_type == 'NORMALS':
            layout.prop(rd, "bake_normal_space")
        elif rd.bake_type in ('DISPLACEMENT', 'AO'):
            layout.prop(rd, "bake_normalized")
        split = layout.split()
        col = split.column()
        col.prop(rd, "bake_clear")
        col.prop(rd, "bake_margin")
        col.prop(rd, "bake_quad_split", text="Split")
        col = split.column()
        col.prop(rd, "bake_active")
        sub = col.column()
        sub.active = rd.bake_active
        sub.prop(rd, "bake_distance")
        sub.prop(rd, "bake_bias")


class RENDER_PT_simplify(RenderButtonsPanel):
    qv_idname = "RENDER_PT_simplify"
    qv_label = "Simplify"
    qv_default_closed = True

    def draw_header(self, context):
        self.layout.prop(context.scene.render, "use_simplify", text="")

    def draw(self, context):
        layout = self.layout
        rd = context.scene.render
        layout.active = rd.use_simplify
        split = layout.split()
        col = split.column()
        col.prop(rd, "simplify_subdivision", text="Subdivision")
        col.prop(rd, "simplify_child_particles", text="Child Particles")
        col.prop(rd, "simplify_triangulate")
        col = split.column()
        col.prop(rd, "simplify_shadow_samples", text="Shadow Samples")
        col.prop(rd, "simplify_ao_sss", text="AO and SSS")


classes = [
    RENDER_PT_render,
    RENDER_PT_layers,
    RENDER_PT_dimensions,
    RENDER_PT_antialiasing,
    RENDER_PT_motion_blur,
    RENDER_PT_shading,
    RENDER_PT_output,
    RENDER_PT_performance,
    RENDER_PT_post_processing,
    RENDER_PT_stamp,
    RENDER_PT_bake,
    RENDER_PT_simplify,
]
