"""The properties editor's material tab: the object's material slots and the active material,
its preview, diffuse, specular, shading, transparency, mirror, subsurface scattering, strand,
options and shadow settings, and a halo material's halo and flare."""

from properties_panels import PropertiesPanel


class MaterialButtonsPanel(PropertiesPanel):
    qv_context = "material"

    def poll(self, context):
        mat = context.material
        return mat is not None and mat.type in ('SURFACE', 'WIRE')


class MATERIAL_PT_context_material(PropertiesPanel):
    qv_idname = "MATERIAL_PT_context_material"
    qv_label = ""
    qv_context = "material"
    qv_show_header = False

    def poll(self, context):
        return context.material is not None or context.object is not None

    def draw(self, context):
        layout = self.layout
        ob = context.object
        mat = context.material
        slot = context.material_slot
        if ob is not None:
            row = layout.row()
            row.template_list(ob, "material_slots", ob, "active_material_index", rows=2)
            col = row.column(align=True)
            col.operator("object.material_slot_add", icon='ZOOMIN', text="")
            col.operator("object.material_slot_remove", icon='ZOOMOUT', text="")
            if ob.mode == 'EDIT':
                row = layout.row(align=True)
                row.operator("object.material_slot_assign", text="Assign")
                row.operator("object.material_slot_select", text="Select")
                row.operator("object.material_slot_deselect", text="Deselect")
        split = layout.split(percentage=0.65)
        if ob is not None:
            split.template_ID(ob, "active_material", new="material.new")
            if slot is not None:
                split.prop(slot, "link", text="")
            else:
                split.label()
        if mat is not None:
            layout.row().prop(mat, "type", expand=True)


class MATERIAL_PT_preview(PropertiesPanel):
    qv_idname = "MATERIAL_PT_preview"
    qv_label = "Preview"
    qv_context = "material"

    def poll(self, context):
        return context.material is not None

    def draw(self, context):
        self.layout.template_preview(context.material)


class MATERIAL_PT_diffuse(MaterialButtonsPanel):
    qv_idname = "MATERIAL_PT_diffuse"
    qv_label = "Diffuse"

    def draw(self, context):
        layout = self.layout
        mat = context.material
        split = layout.split()
        col = split.column()
        col.prop(mat, "diffuse_color", text="")
        sub = col.column()
        sub.active = not mat.shadeless
        sub.prop(mat, "diffuse_intensity", text="Intensity")
        col = split.column()
        col.active = not mat.shadeless
        col.prop(mat, "diffuse_shader", text="")
        col.prop(mat, "use_diffuse_ramp", text="Ramp")
        col = layout.column()
        col.active = not mat.shadeless
        if mat.diffuse_shader == 'OREN_NAYAR':
            col.prop(mat, "roughness")
        elif mat.diffuse_shader == 'MINNAERT':
            col.prop(mat, "darkness")
        elif mat.diffuse_shader == 'TOON':
            row = col.row()
            row.prop(mat, "diffuse_toon_size", text="Size")
            row.prop(mat, "diffuse_toon_smooth", text="Smooth")
        elif mat.diffuse_shader == 'FRESNEL':
            row = col.row()
            row.prop(mat, "diffuse_fresnel", text="Fresnel")
            row.prop(mat, "diffuse_fresnel_factor", text="Factor")
        if mat.use_diffuse_ramp:
            layout.separator()
            layout.template_color_ramp(mat, "diffuse_ramp", expand=True)
            split = layout.split()
            split.prop(mat, "diffuse_ramp_input", text="Input")
            split.prop(mat, "diffuse_ramp_blend", text="Blend")
            layout.prop(mat, "diffuse_ramp_factor", text="Factor")


class MATERIAL_PT_specular(MaterialButtonsPanel):
    qv_idname = "MATERIAL_PT_specular"
    qv_label = "Specular"

    def draw(self, context):
        layout = self.layout
        mat = context.material
        layout.active = not mat.shadeless
        split = layout.split()
        col = split.column()
        col.prop(mat, "specular_color", text="")
        col.prop(mat, "specular_intensity", text="Intensity")
        col = split.column()
        col.prop(mat, "specular_shader", text="")
        col.prop(mat, "use_specular_ramp", text="Ramp")
        col = layout.column()
        if mat.specular_shader in ('COOKTORR', 'PHONG'):
            col.prop(mat, "specular_hardness", text="Hardness")
        elif mat.specular_shader == 'BLINN':
            row = col.row()
            row.prop(mat, "specular_hardness", text="Hardness")
            row.prop(mat, "specular_ior", text="IOR")
        elif mat.specular_shader == 'WARDISO':
            col.prop(mat, "specular_slope", text="Slope")
        elif mat.specular_shader == 'TOON':
            row = col.row()
            row.prop(mat, "specular_toon_size", text="Size")
            row.prop(mat, "specular_toon_smooth", text="Smooth")
        if mat.use_specular_ramp:
            layout.separator()
            layout.template_color_ramp(mat, "specular_ramp", expand=True)
            split = layout.split()
            split.prop(mat, "specular_ramp_input", text="Input")
            split.prop(mat, "specular_ramp_blend", text="Blend")
            layout.prop(mat, "specular_ramp_factor", text="Factor")


class MATERIAL_PT_shading(MaterialButtonsPanel):
    qv_idname = "MATERIAL_PT_shading"
    qv_label = "Shading"

    def draw(self, context):
        layout = self.layout
        mat = context.material
        split = layout.split()
        col = split.column()
        sub = col.column()
        sub.active = not mat.shadeless
        sub.prop(mat, "emit")
        sub.prop(mat, "ambient")
        sub.prop(mat, "translucency")
        col = split.column()
        col.prop(mat, "shadeless")
        sub = col.column()
        sub.active = not mat.shadeless
        sub.prop(mat, "tangent_shading")
        sub.prop(mat, "cubic")


class MATERIAL_PT_transp(MaterialButtonsPanel):
    qv_idname = "MATERIAL_PT_transp"
    qv_label = "Transparency"
    qv_default_closed = True

    def draw_header(self, context):
        self.layout.prop(context.material, "transparency", text="")

    def draw(self, context):
        layout = self.layout
        mat = context.material
        rayt = mat.raytrace_transparency
        layout.active = mat.transparency
        layout.row().prop(mat, "transparency_method", expand=True)
        split = layout.split()
        col = split.column()
        col.prop(mat, "alpha")
        row = col.row()
        row.active = mat.transparency_method != 'Z_TRANSPARENCY'
        row.prop(mat, "specular_alpha", text="Specular")
        col = split.column()
        col.active = not mat.shadeless
        col.prop(rayt, "fresnel")
        sub = col.column()
        sub.active = rayt.fresnel > 0
        sub.prop(rayt, "fresnel_factor", text="Blend")
        if mat.transparency_method == 'RAYTRACE':
            layout.separator()
            split = layout.split()
            col = split.column()
            col.prop(rayt, "ior")
            col.prop(rayt, "filter")
            col.prop(rayt, "falloff")
            col.prop(rayt, "limit")
            col.prop(rayt, "depth")
            col = split.column()
            col.label(text="Gloss:")
            col.prop(rayt, "gloss_factor", text="Amount")
            sub = col.column()
            sub.active = rayt.gloss_factor < 1.0
            sub.prop(rayt, "gloss_threshold", text="Threshold")
            sub.prop(rayt, "gloss_samples", text="Samples")


class MATERIAL_PT_mirror(MaterialButtonsPanel):
    qv_idname = "MATERIAL_PT_mirror"
    qv_label = "Mirror"
    qv_default_closed = True

    def draw_header(self, context):
        self.layout.prop(context.material.raytrace_mirror, "enabled", text="")

    def draw(self, context):
        layout = self.layout
        mat = context.material
        raym = mat.raytrace_mirror
        layout.active = raym.enabled
        split = layout.split()
        col = split.column()
        col.prop(raym, "reflect_factor")
        col.prop(mat, "mirror_color", text="")
        col = split.column()
        col.prop(raym, "fresnel")
        sub = col.column()
        sub.active = raym.fresnel > 0
        sub.prop(raym, "fresnel_factor", text="Blend")
        split = layout.split()
        col = split.column()
        col.separator()
        col.prop(raym, "depth")
        col.prop(raym, "distance", text="Max Dist")
        col.separator()
        sub = col.split(percentage=0.4)
        sub.label(text="Fade To:")
        sub.prop(raym, "fade_to", text="")
        col = split.column()
        col.label(text="Gloss:")
        col.prop(raym, "gloss_factor", text="Amount")
        sub = col.column()
        sub.active = raym.gloss_factor < 1.0
        sub.prop(raym, "gloss_threshold", text="Threshold")
        sub.prop(raym, "gloss_samples", text="Samples")
        sub.prop(raym, "gloss_anisotropic", text="Anisotropic")


class MATERIAL_PT_sss(MaterialButtonsPanel):
    qv_idname = "MATERIAL_PT_sss"
    qv_label = "Subsurface Scattering"
    qv_default_closed = True

    def draw_header(self, context):
        self.layout.prop(context.material.subsurface_scattering, "enabled", text="")

    def draw(self, context):
        layout = self.layout
        mat = context.material
        sss = mat.subsurface_scattering
        layout.active = sss.enabled
        split = layout.split()
        split.active = not mat.shadeless
        col = split.column()
        col.prop(sss, "ior")
        col.prop(sss, "scale")
        col.prop(sss, "color", text="")
        col.prop(sss, "radius", text="RGB Radius")
        col = split.column()
        sub = col.column(align=True)
        sub.label(text="Blend:")
        sub.prop(sss, "color_factor", text="Color")
        sub.prop(sss, "texture_factor", text="Texture")
        sub.label(text="Scattering Weight:")
        sub.prop(sss, "front")
        sub.prop(sss, "back")
        col.separator()
        col.prop(sss, "error_tolerance", text="Error")


class MATERIAL_PT_strand(MaterialButtonsPanel):
    qv_idname = "MATERIAL_PT_strand"
    qv_label = "Strand"
    qv_default_closed = True

    def draw(self, context):
        layout = self.layout
        mat = context.material
        tan = mat.strand
        split = layout.split()
        col = split.column(align=True)
        col.label(text="Size:")
        col.prop(tan, "root_size", text="Root")
        col.prop(tan, "tip_size", text="Tip")
        col.prop(tan, "min_size", text="Minimum")
        col.prop(tan, "quorvix_units")
        sub = col.column()
        sub.active = not mat.shadeless
        sub.prop(tan, "tangent_shading")
        col = split.column()
        col.label(text="Shading:")
        col.prop(tan, "width_fade")
        ob = context.object
        if ob is not None and ob.type == 'MESH':
            col.prop_object(tan, "uv_layer", ob.data, "uv_textures", text="")
        else:
            col.prop(tan, "uv_layer", text="")
        col.separator()
        sub = col.column()
        sub.active = not mat.shadeless
        sub.prop(tan, "surface_diffuse")
        sub = col.column()
        sub.active = tan.surface_diffuse
        sub.prop(tan, "blend_distance", text="Distance")
        col.prop(tan, "shape")


class MATERIAL_PT_options(MaterialButtonsPanel):
    qv_idname = "MATERIAL_PT_options"
    qv_label = "Options"

    def draw(self, context):
        layout = self.layout
        mat = context.material
        split = layout.split()
        col = split.column()
        col.prop(mat, "traceable")
        col.prop(mat, "full_oversampling")
        col.prop(mat, "use_sky")
        col.prop(mat, "exclude_mist")
        col.prop(mat, "invert_z")
        sub = col.row()
        sub.prop(mat, "z_offset")
        sub.active = mat.transparency and mat.transparency_method == 'Z_TRANSPARENCY'
        col.prop(mat, "light_group", text="Light Group")
        row = col.row()
        row.active = mat.light_group is not None
        row.prop(mat, "light_group_exclusive", text="Exclusive")
        col = split.column()
        col.prop(mat, "face_texture")
        sub = col.column()
        sub.active = mat.face_texture
        sub.prop(mat, "face_texture_alpha")
        col.separator()
        col.prop(mat, "vertex_color_paint")
        col.prop(mat, "vertex_color_light")
        col.prop(mat, "object_color")


class MATERIAL_PT_shadow(MaterialButtonsPanel):
    qv_idname = "MATERIAL_PT_shadow"
    qv_label = "Shadow"
    qv_default_closed = True

    def draw(self, context):
        layout = self.layout
        mat = context.material
        split = layout.split()
        col = split.column()
        col.prop(mat, "shadows", text="Receive")
        col.prop(mat, "receive_transparent_shadows", text="Receive Transparent")
        col.prop(mat, "only_shadow", text="Shadows Only")
        col.prop(mat, "cast_shadows_only", text="Cast Only")
        col.prop(mat, "shadow_casting_alpha", text="Casting Alpha")
        col = split.column()
        col.prop(mat, "cast_buffer_shadows")
        sub = col.column()
        sub.active = mat.cast_buffer_shadows
        sub.prop(mat, "shadow_buffer_bias", text="Buffer Bias")
        col.prop(mat, "ray_shadow_bias", text="Auto Ray Bias")
        sub = col.column()
        sub.active = not mat.ray_shadow_bias
        sub.prop(mat, "shadow_ray_bias", text="Ray Bias")
        col.prop(mat, "cast_approximate")


class MATERIAL_PT_halo(PropertiesPanel):
    qv_idname = "MATERIAL_PT_halo"
    qv_label = "Halo"
    qv_context = "material"

    def poll(self, context):
        return context.material is not None and context.material.type == 'HALO'

    def draw(self, context):
        layout = self.layout
        mat = context.material
        halo = mat.halo
        split = layout.split()
        col = split.column()
        col.prop(mat, "diffuse_color", text="")
        col.prop(halo, "size")
        col.prop(halo, "hardness")
        col.prop(halo, "add")
        col.label(text="Options:")
        for name in ("texture", "vertex_normal", "xalpha", "shaded", "soft"):
            col.prop(halo, name)
        col = split.column()
        col.prop(halo, "ring")
        sub = col.column()
        sub.active = halo.ring
        sub.prop(halo, "rings")
        sub.prop(mat, "mirror_color", text="")
        col.separator()
        col.prop(halo, "lines")
        sub = col.column()
        sub.active = halo.lines
        sub.prop(halo, "line_number", text="Lines")
        sub.prop(mat, "specular_color", text="")
        col.separator()
        col.prop(halo, "star")
        sub = col.column()
        sub.active = halo.star
        sub.prop(halo, "star_tips")


class MATERIAL_PT_flare(PropertiesPanel):
    qv_idname = "MATERIAL_PT_flare"
    qv_label = "Flare"
    qv_context = "material"

    def poll(self, context):
        return context.material is not None and context.material.type == 'HALO'

    def draw_header(self, context):
        self.layout.prop(context.material.halo, "flare_mode", text="")

    def draw(self, context):
        layout = self.layout
        halo = context.material.halo
        layout.active = halo.flare_mode
        split = layout.split()
        col = split.column()
        col.prop(halo, "flare_size", text="Size")
        col.prop(halo, "flare_boost", text="Boost")
        col.prop(halo, "flare_seed", text="Seed")
        col = split.column()
        col.prop(halo, "flares_sub", text="Subflares")
        col.prop(halo, "flare_subsize", text="Subsize")


classes = [
    MATERIAL_PT_context_material,
    MATERIAL_PT_preview,
    MATERIAL_PT_diffuse,
    MATERIAL_PT_specular,
    MATERIAL_PT_shading,
    MATERIAL_PT_transp,
    MATERIAL_PT_mirror,
    MATERIAL_PT_sss,
    MATERIAL_PT_strand,
    MATERIAL_PT_options,
    MATERIAL_PT_shadow,
    MATERIAL_PT_halo,
    MATERIAL_PT_flare,
]
