"""The properties editor's particle tab: the object's particle systems and the active one's
settings block, emission, cache, velocity, rotation, physics, rendering, display, children,
force fields and vertex groups."""

from properties_panels import PropertiesPanel


class ParticleButtonsPanel(PropertiesPanel):
    qv_context = "particle"

    def poll(self, context):
        psys = context.particle_system
        return psys is not None and psys.settings is not None


class PARTICLE_PT_particles(PropertiesPanel):
    qv_idname = "PARTICLE_PT_particles"
    qv_label = ""
    qv_context = "particle"
    qv_show_header = False

    def poll(self, context):
        return context.object is not None

    def draw(self, context):
        layout = self.layout
        ob = context.object
        row = layout.row()
        row.template_list(ob, "particle_systems", ob, "active_particle_system_index", rows=2)
        col = row.column(align=True)
        col.operator("object.modifier_add", icon='ZOOMIN', text="").type = 'PARTICLE_SYSTEM'
        psys = context.particle_system
        if psys is None:
            return
        split = layout.split(percentage=0.32)
        split.label(text="Name:")
        split.prop(psys, "name", text="")
        split = layout.split(percentage=0.32)
        split.label(text="Settings:")
        split.template_ID(psys, "settings")
        part = psys.settings
        if part is None:
            return
        split = layout.split(percentage=0.32)
        split.label(text="Type:")
        row = split.row()
        row.prop(part, "type", text="")
        row.prop(psys, "seed")


class PARTICLE_PT_emission(ParticleButtonsPanel):
    qv_idname = "PARTICLE_PT_emission"
    qv_label = "Emission"

    def draw(self, context):
        layout = self.layout
        part = context.particle_system.settings
        layout.prop(part, "amount")
        if part.type != 'HAIR':
            split = layout.split()
            col = split.column(align=True)
            col.prop(part, "frame_start")
            col.prop(part, "frame_end")
            col = split.column(align=True)
            col.prop(part, "lifetime")
            col.prop(part, "random_lifetime", slider=True)
        layout.row().label(text="Emit From:")
        layout.row().prop(part, "emit_from", expand=True)
        row = layout.row()
        row.prop(part, "trand")
        if part.distribution != 'GRID':
            row.prop(part, "even_distribution")
        if part.emit_from in ('FACE', 'VOLUME'):
            layout.row().prop(part, "distribution", expand=True)
            row = layout.row()
            if part.distribution == 'JIT':
                row.prop(part, "userjit", text="Particles/Face")
                row.prop(part, "jitter_factor", text="Jittering Amount", slider=True)
            elif part.distribution == 'GRID':
                row.prop(part, "grid_resolution")


class PARTICLE_PT_cache(ParticleButtonsPanel):
    qv_idname = "PARTICLE_PT_cache"
    qv_label = "Cache"
    qv_default_closed = True

    def draw(self, context):
        layout = self.layout
        cache = context.particle_system.point_cache
        if cache is None:
            return
        layout.label(text=cache.info)
        row = layout.row()
        row.prop(cache, "name", text="")
        row.prop(cache, "disk_cache")
        row.prop(cache, "quick_cache")
        row = layout.row(align=True)
        row.prop(cache, "frame_start")
        row.prop(cache, "frame_end")
        row.prop(cache, "step")


class PARTICLE_PT_velocity(ParticleButtonsPanel):
    qv_idname = "PARTICLE_PT_velocity"
    qv_label = "Velocity"

    def poll(self, context):
        return (ParticleButtonsPanel.poll(self, context) and
                context.particle_system.settings.physics_type in ('NEWTON', 'FLUID'))

    def draw(self, context):
        layout = self.layout
        part = context.particle_system.settings
        split = layout.split()
        sub = split.column()
        sub.label(text="Emitter Geometry:")
        sub.prop(part, "normal_factor")
        subsub = sub.column(align=True)
        subsub.prop(part, "tangent_factor")
        subsub.prop(part, "tangent_phase", slider=True)
        sub = split.column()
        sub.label(text="Emitter Object")
        sub.prop(part, "object_aligned_factor", text="")
        layout.row().label(text="Other:")
        split = layout.split()
        split.column().prop(part, "object_factor", slider=True)
        split.column().prop(part, "random_factor")


class PARTICLE_PT_rotation(ParticleButtonsPanel):
    qv_idname = "PARTICLE_PT_rotation"
    qv_label = "Rotation"

    def draw(self, context):
        layout = self.layout
        part = context.particle_system.settings
        split = layout.split()
        split.label(text="Initial Rotation:")
        split.prop(part, "rotation_dynamic")
        split = layout.split()
        sub = split.column(align=True)
        sub.prop(part, "rotation_mode", text="")
        sub.prop(part, "random_rotation_factor", slider=True, text="Random")
        sub = split.column(align=True)
        sub.prop(part, "phase_factor", slider=True)
        sub.prop(part, "random_phase_factor", text="Random", slider=True)
        layout.row().label(text="Angular Velocity:")
        layout.row().prop(part, "angular_velocity_mode", expand=True)
        split = layout.split()
        sub = split.column()
        if part.angular_velocity_mode != 'NONE':
            sub.prop(part, "angular_velocity_factor", text="")


class PARTICLE_PT_physics(ParticleButtonsPanel):
    qv_idname = "PARTICLE_PT_physics"
    qv_label = "Physics"

    def draw(self, context):
        layout = self.layout
        part = context.particle_system.settings
        layout.row().prop(part, "physics_type", expand=True)
        if part.physics_type == 'NO':
            return
        row = layout.row()
        col = row.column(align=True)
        col.prop(part, "particle_size")
        col.prop(part, "random_size", slider=True)
        col = row.column(align=True)
        col.prop(part, "mass")
        col.prop(part, "sizemass", text="Multiply mass with size")
        if part.physics_type in ('NEWTON', 'FLUID'):
            split = layout.split()
            sub = split.column()
            sub.label(text="Forces:")
            sub.prop(part, "brownian_factor")
            sub.prop(part, "drag_factor", slider=True)
            sub.prop(part, "damp_factor", slider=True)
            sub = split.column()
            sub.prop(part, "size_deflect")
            sub.prop(part, "die_on_collision")
            sub.prop(part, "integrator")
            sub.prop(part, "time_tweak")
            sub.prop(part, "subframes")


class PARTICLE_PT_render(ParticleButtonsPanel):
    qv_idname = "PARTICLE_PT_render"
    qv_label = "Render"

    def draw(self, context):
        layout = self.layout
        part = context.particle_system.settings
        row = layout.row()
        row.prop(part, "material")
        row.prop(part, "emitter")
        row.prop(part, "parent")
        row = layout.row()
        row.prop(part, "unborn")
        row.prop(part, "died")
        layout.row().prop(part, "ren_as", expand=True)
        split = layout.split()
        col = split.column()
        if part.ren_as == 'LINE':
            col.prop(part, "line_length_tail")
            col.prop(part, "line_length_head")
            split.prop(part, "velocity_length")
        elif part.ren_as == 'PATH':
            col.prop(part, "render_strand")
            sub = col.column()
            sub.active = not part.render_strand
            sub.prop(part, "hair_bspline")
            col.prop(part, "render_step")
            col = split.column()
            col.label(text="Timing:")
            col.prop(part, "abs_path_time")
            col.prop(part, "path_start", text="Start")
            col.prop(part, "path_end", text="End")
            col.prop(part, "random_length", text="Random")
        elif part.ren_as == 'OBJECT':
            col.prop(part, "dupli_object")
            col.prop(part, "use_global_dupli")
        elif part.ren_as == 'GROUP':
            col.prop(part, "dupli_group")
            col.prop(part, "whole_group")
            col.prop(part, "use_group_count")
            col.prop(part, "rand_group")
            col.prop(part, "use_global_dupli")
        elif part.ren_as == 'BILLBOARD':
            col.label(text="Align:")
            col.row().prop(part, "billboard_align", expand=True)
            col.prop(part, "billboard_lock", text="Lock")
            col.prop(part, "billboard_object")
            col.prop(part, "billboard_tilt", text="Tilt", slider=True)
            col.prop(part, "billboard_random_tilt", slider=True)
            col = split.column()
            col.prop(part, "billboard_offset")
            col.prop(part, "billboard_animation")
            col.prop(part, "billboard_split_offset")
            col.prop(part, "billboard_uv_split")
        elif part.ren_as == 'HALO':
            col.prop(part, "trail_count")
            if part.trail_count > 1:
                col.prop(part, "abs_path_time", text="Length in frames")
                col.prop(part, "path_end", text="Length", slider=True)
                col.prop(part, "random_length", text="Random", slider=True)


class PARTICLE_PT_draw(ParticleButtonsPanel):
    qv_idname = "PARTICLE_PT_draw"
    qv_label = "Display"
    qv_default_closed = True

    def draw(self, context):
        layout = self.layout
        part = context.particle_system.settings
        layout.row().prop(part, "draw_as", expand=True)
        if part.draw_as == 'NONE':
            return
        split = layout.split()
        col = split.column()
        col.prop(part, "display", slider=True)
        if part.draw_as != 'RENDER':
            col.prop(part, "draw_size")
        else:
            col.label()
        col = split.column()
        col.prop(part, "velocity")
        col.prop(part, "num")
        col.prop(part, "show_size")
        col.prop(part, "material_color", text="Use material color")
        if part.draw_as == 'RENDER' and part.ren_as == 'PATH':
            col.prop(part, "draw_step")
        if part.physics_type == 'BOIDS':
            col.prop(part, "draw_health")


class PARTICLE_PT_children(ParticleButtonsPanel):
    qv_idname = "PARTICLE_PT_children"
    qv_label = "Children"
    qv_default_closed = True

    def draw(self, context):
        layout = self.layout
        part = context.particle_system.settings
        layout.row().prop(part, "child_type", expand=True)
        if part.child_type == 'NONE':
            return
        row = layout.row()
        col = row.column(align=True)
        col.prop(part, "child_nbr", text="Display")
        col.prop(part, "rendered_child_nbr", text="Render")
        col = row.column(align=True)
        if part.child_type == 'FACES':
            col.prop(part, "virtual_parents", slider=True)
            col.prop(part, "child_size", text="Size")
            col.prop(part, "child_random_size", text="Random")
        else:
            col.prop(part, "child_radius", text="Radius")
            col.prop(part, "child_roundness", text="Roundness", slider=True)
            col.prop(part, "child_size", text="Size")
            col.prop(part, "child_random_size", text="Random")
        split = layout.split()
        col = split.column()
        col.label(text="Effects:")
        col.prop(part, "clump_factor", slider=True)
        col.prop(part, "clumppow", slider=True)
        col.prop(part, "rough1")
        col.prop(part, "rough1_size")
        col.prop(part, "rough2")
        col.prop(part, "rough2_size")
        col.prop(part, "rough2_thres", slider=True)
        col.prop(part, "rough_endpoint")
        col.prop(part, "rough_end_shape")
        col = split.column()
        col.label(text="Kink:")
        col.prop(part, "kink", text="")
        sub = col.column()
        sub.active = part.kink != 'NO'
        sub.prop(part, "kink_axis", text="")
        sub.prop(part, "kink_amplitude")
        sub.prop(part, "kink_frequency")
        sub.prop(part, "kink_shape", slider=True)
        col.prop(part, "child_length", slider=True)
        col.prop(part, "child_length_thres", slider=True)


class PARTICLE_PT_force_fields(ParticleButtonsPanel):
    qv_idname = "PARTICLE_PT_force_fields"
    qv_label = "Force Field Settings"
    qv_default_closed = True

    def draw(self, context):
        layout = self.layout
        part = context.particle_system.settings
        layout.prop(part, "self_effect")
        split = layout.split(percentage=0.2)
        split.label(text="Type 1:")
        split.prop(part.force_field_1, "type", text="")
        split = layout.split(percentage=0.2)
        split.label(text="Type 2:")
        split.prop(part.force_field_2, "type", text="")


class PARTICLE_PT_vertexgroups(ParticleButtonsPanel):
    qv_idname = "PARTICLE_PT_vertexgroups"
    qv_label = "Vertexgroups"
    qv_default_closed = True

    def draw(self, context):
        layout = self.layout
        ob = context.object
        psys = context.particle_system
        for name, text in (("density", "Density"), ("velocity", "Velocity"),
                           ("length", "Length"), ("clump", "Clump"), ("kink", "Kink"),
                           ("roughness1", "Roughness 1"), ("roughness2", "Roughness 2"),
                           ("roughness_end", "Roughness End"), ("size", "Size"),
                           ("tangent", "Tangent"), ("rotation", "Rotation"),
                           ("field", "Field")):
            row = layout.row()
            row.label(text=text)
            if ob is not None:
                row.prop_object(psys, "vertex_group_" + name, ob, "vertex_groups", text="")
            row.prop(psys, "vertex_group_%s_negate" % name, text="")


classes = [
    PARTICLE_PT_particles,
    PARTICLE_PT_emission,
    PARTICLE_PT_cache,
    PARTICLE_PT_velocity,
    PARTICLE_PT_rotation,
    PARTICLE_PT_physics,
    PARTICLE_PT_render,
    PARTICLE_PT_draw,
    PARTICLE_PT_children,
    PARTICLE_PT_force_fields,
    PARTICLE_PT_vertexgroups,
]
