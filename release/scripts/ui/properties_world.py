"""The properties editor's world tab: the world block, its sky, ambient occlusion, environment
and indirect lighting with their gathering, mist and stars."""

from properties_panels import PropertiesPanel


class WorldButtonsPanel(PropertiesPanel):
    qv_context = "world"

    def poll(self, context):
        return context.world is not None


class WORLD_PT_context_world(PropertiesPanel):
    qv_idname = "WORLD_PT_context_world"
    qv_label = ""
    qv_context = "world"
    qv_show_header = False

    def poll(self, context):
        return context.scene is not None

    def draw(self, context):
        self.layout.template_ID(context.scene, "world", new="world.new")


class WORLD_PT_preview(WorldButtonsPanel):
    qv_idname = "WORLD_PT_preview"
    qv_label = "Preview"

    def draw(self, context):
        self.layout.template_preview(context.world)


class WORLD_PT_world(WorldButtonsPanel):
    qv_idname = "WORLD_PT_world"
    qv_label = "World"

    def draw(self, context):
        layout = self.layout
        world = context.world
        row = layout.row()
        row.prop(world, "paper_sky")
        row.prop(world, "blend_sky")
        row.prop(world, "real_sky")
        row = layout.row()
        row.column().prop(world, "horizon_color")
        col = row.column()
        col.prop(world, "zenith_color")
        col.active = world.blend_sky
        row.column().prop(world, "ambient_color")
        row = layout.row()
        row.prop(world, "exposure")
        row.prop(world, "range")


class WORLD_PT_ambient_occlusion(WorldButtonsPanel):
    qv_idname = "WORLD_PT_ambient_occlusion"
    qv_label = "Ambient Occlusion"

    def draw_header(self, context):
        self.layout.prop(context.world.lighting, "use_ambient_occlusion", text="")

    def draw(self, context):
        light = context.world.lighting
        layout = self.layout
        layout.active = light.use_ambient_occlusion
        split = layout.split()
        split.prop(light, "ao_factor", text="Factor")
        split.prop(light, "ao_blend_mode", text="")


class WORLD_PT_environment_lighting(WorldButtonsPanel):
    qv_idname = "WORLD_PT_environment_lighting"
    qv_label = "Environment Lighting"

    def draw_header(self, context):
        self.layout.prop(context.world.lighting, "use_environment_lighting", text="")

    def draw(self, context):
        light = context.world.lighting
        layout = self.layout
        layout.active = light.use_environment_lighting
        split = layout.split()
        split.prop(light, "environment_energy", text="Energy")
        split.prop(light, "environment_color", text="")


class WORLD_PT_indirect_lighting(WorldButtonsPanel):
    qv_idname = "WORLD_PT_indirect_lighting"
    qv_label = "Indirect Lighting"

    def draw_header(self, context):
        self.layout.prop(context.world.lighting, "use_indirect_lighting", text="")

    def draw(self, context):
        light = context.world.lighting
        layout = self.layout
        layout.active = light.use_indirect_lighting
        split = layout.split()
        split.prop(light, "indirect_factor", text="Factor")
        split.prop(light, "indirect_bounces", text="Bounces")
        if light.gather_method == 'RAYTRACE':
            layout.label(text="Only works with Approximate gather method")


class WORLD_PT_gather(WorldButtonsPanel):
    qv_idname = "WORLD_PT_gather"
    qv_label = "Gather"

    def draw(self, context):
        layout = self.layout
        light = context.world.lighting
        layout.active = (light.use_ambient_occlusion or light.use_environment_lighting or
                         light.use_indirect_lighting)
        layout.row().prop(light, "gather_method", expand=True)
        split = layout.split()
        col = split.column()
        col.label(text="Attenuation:")
        if light.gather_method == 'RAYTRACE':
            col.prop(light, "distance")
        col.prop(light, "falloff")
        sub = col.row()
        sub.active = light.falloff
        sub.prop(light, "falloff_strength", text="Strength")
        col = split.column()
        if light.gather_method == 'RAYTRACE':
            col.label(text="Sampling:")
            col.prop(light, "sample_method", text="")
            col.prop(light, "samples")
            if light.sample_method == 'ADAPTIVE_QMC':
                col.prop(light, "threshold")
                col.prop(light, "adapt_to_speed", slider=True)
            elif light.sample_method == 'CONSTANT_JITTERED':
                col.prop(light, "bias")
        else:
            col.label(text="Sampling:")
            col.prop(light, "passes")
            col.prop(light, "error_tolerance", text="Error")
            col.prop(light, "pixel_cache")
            col.prop(light, "correction")


class WORLD_PT_mist(WorldButtonsPanel):
    qv_idname = "WORLD_PT_mist"
    qv_label = "Mist"
    qv_default_closed = True

    def draw_header(self, context):
        self.layout.prop(context.world.mist, "use_mist", text="")

    def draw(self, context):
        layout = self.layout
        mist = context.world.mist
        layout.active = mist.use_mist
        split = layout.split()
        col = split.column()
        col.prop(mist, "intensity", slider=True)
        col.prop(mist, "start")
        col = split.column()
        col.prop(mist, "depth")
        col.prop(mist, "height")
        layout.row().prop(mist, "falloff", expand=True)


class WORLD_PT_stars(WorldButtonsPanel):
    qv_idname = "WORLD_PT_stars"
    qv_label = "Stars"
    qv_default_closed = True

    def draw_header(self, context):
        self.layout.prop(context.world.stars, "use_stars", text="")

    def draw(self, context):
        layout = self.layout
        stars = context.world.stars
        layout.active = stars.use_stars
        split = layout.split()
        col = split.column()
        col.prop(stars, "size")
        col.prop(stars, "color_randomization", text="Colors")
        col = split.column()
        col.prop(stars, "min_distance", text="Min. Dist")
        col.prop(stars, "average_separation", text="Separation")


classes = [
    WORLD_PT_context_world,
    WORLD_PT_preview,
    WORLD_PT_world,
    WORLD_PT_ambient_occlusion,
    WORLD_PT_environment_lighting,
    WORLD_PT_indirect_lighting,
    WORLD_PT_gather,
    WORLD_PT_mist,
    WORLD_PT_stars,
]
