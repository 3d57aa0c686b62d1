"""The properties editor's texture tab: the texture slots of the material, lamp, world or brush
and the active texture, its preview, colours, the settings of its kind, its image, and the
active slot's mapping and influence."""

from properties_panels import PropertiesPanel, draw_own_settings


def texture_slot(context):
    """The active texture slot; a node material with no active material node (or with an
    active texture node) has none, and the editor then leaves the member out altogether."""
    return getattr(context, "texture_slot", None)


def texture_owner(context):
    """The block whose texture slots the tab shows."""
    for name in ("brush", "material", "lamp", "world"):
        owner = getattr(context, name)
        if owner is not None:
            return owner
    return None


class TextureButtonsPanel(PropertiesPanel):
    qv_context = "texture"

    def poll(self, context):
        tex = context.texture
        return tex is not None and tex.type != 'NONE'


class TEXTURE_PT_context_texture(PropertiesPanel):
    qv_idname = "TEXTURE_PT_context_texture"
    qv_label = ""
    qv_context = "texture"
    qv_show_header = False

    def poll(self, context):
        return texture_owner(context) is not None

    def draw(self, context):
        layout = self.layout
        owner = texture_owner(context)
        if owner is not None and not hasattr(owner, "blend_type"):
            row = layout.row()
            row.template_list(owner, "texture_slots", owner, "active_texture_index", rows=2)
            col = row.column(align=True)
            col.operator("texture.slot_move", text="", icon='TRIA_UP').type = 'UP'
            col.operator("texture.slot_move", text="", icon='TRIA_DOWN').type = 'DOWN'
        if owner is not None:
            layout.template_ID(owner, "active_texture", new="texture.new")
        tex = context.texture
        if tex is not None:
            split = layout.split(percentage=0.2)
            split.label(text="Type:")
            split.prop(tex, "type", text="")


class TEXTURE_PT_preview(TextureButtonsPanel):
    qv_idname = "TEXTURE_PT_preview"
    qv_label = "Preview"

    def draw(self, context):
        owner = texture_owner(context)
        if owner is not None:
            self.layout.template_preview(context.texture, parent=owner,
                                         slot=texture_slot(context))
        else:
            self.layout.template_preview(context.texture)


class TEXTURE_PT_colors(TextureButtonsPanel):
    qv_idname = "TEXTURE_PT_colors"
    qv_label = "Colors"
    qv_default_closed = True

    def draw(self, context):
        layout = self.layout
        tex = context.texture
        layout.prop(tex, "use_color_ramp", text="Ramp")
        if tex.use_color_ramp:
            layout.template_color_ramp(tex, "color_ramp", expand=True)
        split = layout.split()
        col = split.column(align=True)
        col.label(text="RGB Multiply:")
        col.prop(tex, "factor_red", text="R")
        col.prop(tex, "factor_green", text="G")
        col.prop(tex, "factor_blue", text="B")
        col = split.column()
        col.label(text="Adjust:")
        col.prop(tex, "brightness")
        col.prop(tex, "contrast")


class TEXTURE_PT_settings(TextureButtonsPanel):
    """The settings of the texture's own kind (clouds, wood, voronoi ...)."""
    qv_idname = "TEXTURE_PT_settings"
    qv_label = "Settings"

    def poll(self, context):
        tex = context.texture
        return tex is not None and tex.type not in ('NONE', 'IMAGE')

    def draw(self, context):
        draw_own_settings(self.layout, context.texture, "Texture")


class TEXTURE_PT_image(TextureButtonsPanel):
    qv_idname = "TEXTURE_PT_image"
    qv_label = "Image"

    def poll(self, context):
        tex = context.texture
        return tex is not None and tex.type == 'IMAGE'

    def draw(self, context):
        self.layout.template_image(context.texture, "image", context.texture.image_user)


class TEXTURE_PT_image_sampling(TEXTURE_PT_image):
    qv_idname = "TEXTURE_PT_image_sampling"
    qv_label = "Image Sampling"
    qv_default_closed = True

    def draw(self, context):
        layout = self.layout
        tex = context.texture
        split = layout.split()
        col = split.column()
        col.label(text="Alpha:")
        col.prop(tex, "use_alpha", text="Use")
        col.prop(tex, "calculate_alpha", text="Calculate")
        col.prop(tex, "invert_alpha", text="Invert")
        col.prop(tex, "flip_axis", text="Flip X/Y Axis")
        col.prop(tex, "normal_map")
        sub = col.row()
        sub.active = tex.normal_map
        sub.prop(tex, "normal_space", text="")
        col = split.column()
        col.label(text="Filter:")
        col.prop(tex, "filter", text="")
        if tex.filter in ('AREA', 'EWA', 'FELINE'):
            col.prop(tex, "filter_probes" if tex.filter == 'FELINE' else "filter_eccentricity")
        col.prop(tex, "mipmap")
        sub = col.row()
        sub.active = tex.mipmap
        sub.prop(tex, "mipmap_gauss")
        col.prop(tex, "interpolation")
        col.prop(tex, "filter_size")
        col.prop(tex, "filter_size_minimum")


class TEXTURE_PT_image_mapping(TEXTURE_PT_image):
    qv_idname = "TEXTURE_PT_image_mapping"
    qv_label = "Image Mapping"
    qv_default_closed = True

    def draw(self, context):
        layout = self.layout
        tex = context.texture
        layout.prop(tex, "extension")
        split = layout.split()
        if tex.extension == 'REPEAT':
            col = split.column(align=True)
            col.label(text="Repeat:")
            col.prop(tex, "repeat_x", text="X")
            col.prop(tex, "repeat_y", text="Y")
            col = split.column(align=True)
            col.label(text="Mirror:")
            col.prop(tex, "mirror_x", text="X")
            col.prop(tex, "mirror_y", text="Y")
        elif tex.extension == 'CHECKER':
            col = split.column(align=True)
            row = col.row()
            row.prop(tex, "checker_even", text="Even")
            row.prop(tex, "checker_odd", text="Odd")
            split.prop(tex, "checker_distance", text="Distance")
        split = layout.split()
        col = split.column(align=True)
        col.label(text="Crop Minimum:")
        col.prop(tex, "crop_min_x", text="X")
        col.prop(tex, "crop_min_y", text="Y")
        col = split.column(align=True)
        col.label(text="Crop Maximum:")
        col.prop(tex, "crop_max_x", text="X")
        col.prop(tex, "crop_max_y", text="Y")


class TEXTURE_PT_mapping(TextureButtonsPanel):
    qv_idname = "TEXTURE_PT_mapping"
    qv_label = "Mapping"

    def poll(self, context):
        return texture_slot(context) is not None and context.texture is not None

    def draw(self, context):
        layout = self.layout
        slot = texture_slot(context)
        split = layout.split(percentage=0.3)
        split.label(text="Coordinates:")
        split.prop(slot, "texture_coordinates", text="")
        if slot.texture_coordinates == 'OBJECT':
            split = layout.split(percentage=0.3)
            split.label(text="Object:")
            split.prop(slot, "object", text="")
        elif slot.texture_coordinates == 'UV' and hasattr(slot, "uv_layer"):
            split = layout.split(percentage=0.3)
            split.label(text="Layer:")
            ob = context.object
            if ob is not None and ob.type == 'MESH':
                split.prop_object(slot, "uv_layer", ob.data, "uv_textures", text="")
            else:
                split.prop(slot, "uv_layer", text="")
        if hasattr(slot, "mapping"):
            split = layout.split(percentage=0.3)
            split.label(text="Projection:")
            split.prop(slot, "mapping", text="")
            row = layout.row()
            row.prop(slot, "x_mapping", text="")
            row.prop(slot, "y_mapping", text="")
            row.prop(slot, "z_mapping", text="")
        row = layout.row()
        row.column().prop(slot, "offset")
        row.column().prop(slot, "size")


# The influence toggles of each kind of slot, with the factor each one sets.
influences = {
    "MaterialTextureSlot": (
        ("Diffuse:", (("map_diffuse", "diffuse_factor", "Intensity"),
                      ("map_colordiff", "colordiff_factor", "Color"),
                      ("map_alpha", "alpha_factor", "Alpha"),
                      ("map_translucency", "translucency_factor", "Translucency"))),
        ("Specular:", (("map_specular", "specular_factor", "Intensity"),
                       ("map_colorspec", "colorspec_factor", "Color"),
                       ("map_hardness", "hardness_factor", "Hardness"))),
        ("Shading:", (("map_ambient", "ambient_factor", "Ambient"),
                      ("map_emit", "emit_factor", "Emit"),
                      ("map_mirror", "mirror_factor", "Mirror"),
                      ("map_raymir", "raymir_factor", "Ray Mirror"))),
        ("Geometry:", (("map_normal", "normal_factor", "Normal"),
                       ("map_warp", "warp_factor", "Warp"),
                       ("map_displacement", "displacement_factor", "Displace"))),
    ),
    "LampTextureSlot": (
        ("Lamp:", (("map_color", "color_factor", "Color"),
                   ("map_shadow", "shadow_factor", "Shadow"))),
    ),
    "WorldTextureSlot": (
        ("World:", (("map_blend", "blend_factor", "Blend"),
                    ("map_horizon", "horizon_factor", "Horizon"),
                    ("map_zenith_up", "zenith_up_factor", "Zenith Up"),
                    ("map_zenith_down", "zenith_down_factor", "Zenith Down"))),
    ),
}


class TEXTURE_PT_influence(TextureButtonsPanel):
    qv_idname = "TEXTURE_PT_influence"
    qv_label = "Influence"

    def poll(self, context):
        return texture_slot(context) is not None and context.texture is not None

    def draw(self, context):
        layout = self.layout
        slot = texture_slot(context)
        groups = influences.get(slot.rna_type.identifier, ())
        split = layout.split()
        for at, (label, items) in enumerate(groups):
            col = (split.column() if at % 2 == 0 else col)
            col.label(text=label)
            for toggle, factor, text in items:
                row = col.row()
                row.prop(slot, toggle, text="")
                sub = row.row()
                sub.active = getattr(slot, toggle)
                sub.prop(slot, factor, text=text, slider=True)
        layout.separator()
        split = layout.split()
        col = split.column()
        col.prop(slot, "blend_type", text="Blend")
        col.prop(slot, "rgb_to_intensity")
        sub = col.column()
        sub.active = slot.rgb_to_intensity
        sub.prop(slot, "color", text="")
        col = split.column()
        col.prop(slot, "negate", text="Negative")
        col.prop(slot, "stencil")
        col.prop(slot, "default_value", text="DVar", slider=True)


classes = [
    TEXTURE_PT_context_texture,
    TEXTURE_PT_preview,
    TEXTURE_PT_colors,
    TEXTURE_PT_settings,
    TEXTURE_PT_image,
    TEXTURE_PT_image_sampling,
    TEXTURE_PT_image_mapping,
    TEXTURE_PT_mapping,
    TEXTURE_PT_influence,
]
