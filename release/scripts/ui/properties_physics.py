"""The properties editor's physics tab: buttons that add or remove each simulation, the
object's force field and collision settings, and the cloth, soft body, fluid and smoke
settings of the modifiers that run them."""

from properties_panels import PropertiesPanel, draw_own_settings


class PhysicsButtonsPanel(PropertiesPanel):
    qv_context = "physics"

    def poll(self, context):
        return context.object is not None


# The simulations the tab adds, by modifier type, with the member that shows one is on.
simulations = (("CLOTH", "cloth", "Cloth"), ("SOFT_BODY", "soft_body", "Soft Body"),
               ("COLLISION", "collision", "Collision"),
               ("FLUID_SIMULATION", "fluid", "Fluid"), ("SMOKE", "smoke", "Smoke"))


class PHYSICS_PT_add(PhysicsButtonsPanel):
    qv_idname = "PHYSICS_PT_add"
    qv_label = "Enable physics for:"

    def poll(self, context):
        ob = context.object
        return ob is not None and ob.type == 'MESH'

    def draw(self, context):
        layout = self.layout
        flow = layout.column_flow(columns=2)
        for kind, member, text in simulations:
            if getattr(context, member) is None:
                flow.operator("object.modifier_add", text=text).type = kind
            else:
                flow.label(text=text + " on")


class PHYSICS_PT_field(PhysicsButtonsPanel):
    qv_idname = "PHYSICS_PT_field"
    qv_label = "Force Fields"

    def poll(self, context):
        return context.object is not None and context.object.field is not None

    def draw(self, context):
        layout = self.layout
        field = context.object.field
        split = layout.split(percentage=0.2)
        split.label(text="Type:")
        split.prop(field, "type", text="")
        if field.type == 'NONE':
            return
        split = layout.split(percentage=0.2)
        split.label(text="Shape:")
        split.prop(field, "shape", text="")
        split = layout.split()
        col = split.column()
        col.prop(field, "strength")
        col.prop(field, "flow")
        col.prop(field, "noise")
        col.prop(field, "seed")
        col = split.column()
        col.prop(field, "do_location")
        col.prop(field, "do_rotation")
        col.prop(field, "do_absorption")
        col.prop(field, "force_2d")
        if field.type == 'TEXTURE':
            layout.prop(field, "texture")
            row = layout.row()
            row.prop(field, "texture_mode", text="")
            row.prop(field, "texture_nabla")
            row = layout.row()
            row.prop(field, "use_coordinates")
            row.prop(field, "root_coordinates")
        elif field.type == 'HARMONIC':
            layout.prop(field, "harmonic_damping")
            layout.prop(field, "rest_length")
            layout.prop(field, "multiple_springs")
        elif field.type == 'DRAG':
            layout.prop(field, "linear_drag")
            layout.prop(field, "quadratic_drag")
        if field.type not in ('GUIDE', 'TEXTURE'):
            layout.label(text="Falloff:")
            layout.row().prop(field, "falloff_type", expand=True)
            split = layout.split()
            col = split.column()
            col.prop(field, "z_direction", text="")
            col.prop(field, "falloff_power", text="Power")
            col = split.column()
            row = col.row()
            row.prop(field, "use_min_distance", text="")
            sub = row.row()
            sub.active = field.use_min_distance
            sub.prop(field, "minimum_distance", text="Minimum")
            row = col.row()
            row.prop(field, "use_max_distance", text="")
            sub = row.row()
            sub.active = field.use_max_distance
            sub.prop(field, "maximum_distance", text="Maximum")


class PHYSICS_PT_collision(PhysicsButtonsPanel):
    qv_idname = "PHYSICS_PT_collision"
    qv_label = "Collision"

    def poll(self, context):
        return context.collision is not None and context.object.collision is not None

    def draw(self, context):
        layout = self.layout
        settings = context.object.collision
        layout.active = settings.enabled
        split = layout.split()
        col = split.column()
        col.label(text="Particle:")
        col.prop(settings, "permeability", slider=True)
        col.prop(settings, "stickness")
        col.prop(settings, "kill_particles")
        col.label(text="Particle Damping:")
        sub = col.column(align=True)
        sub.prop(settings, "damping_factor", text="Factor", slider=True)
        sub.prop(settings, "random_damping", text="Random", slider=True)
        col.label(text="Particle Friction:")
        sub = col.column(align=True)
        sub.prop(settings, "friction_factor", text="Factor", slider=True)
        sub.prop(settings, "random_friction", text="Random", slider=True)
        col = split.column()
        col.label(text="Soft Body and Cloth:")
        sub = col.column(align=True)
        sub.prop(settings, "outer_thickness", text="Outer", slider=True)
        sub.prop(settings, "inner_thickness", text="Inner", slider=True)
        col.label(text="Soft Body Damping:")
        col.prop(settings, "damping", text="Factor", slider=True)
        col.prop(settings, "absorption", slider=True)


class PHYSICS_PT_cloth(PhysicsButtonsPanel):
    qv_idname = "PHYSICS_PT_cloth"
    qv_label = "Cloth"

    def poll(self, context):
        return context.cloth is not None

    def draw(self, context):
        layout = self.layout
        cloth = context.cloth.settings
        split = layout.split()
        col = split.column()
        col.label(text="Quality:")
        col.prop(cloth, "quality", text="Steps", slider=True)
        col.label(text="Material:")
        sub = col.column(align=True)
        sub.prop(cloth, "mass")
        sub.prop(cloth, "structural_stiffness", text="Structural")
        sub.prop(cloth, "bending_stiffness", text="Bending")
        col = split.column()
        col.label(text="Damping:")
        sub = col.column(align=True)
        sub.prop(cloth, "spring_damping", text="Spring")
        sub.prop(cloth, "air_damping", text="Air")
        col.prop(cloth, "pin_cloth", text="Pinning")
        sub = col.column(align=True)
        sub.active = cloth.pin_cloth
        if context.object is not None:
            sub.prop_object(cloth, "mass_vertex_group", context.object, "vertex_groups",
                            text="")
        sub.prop(cloth, "pin_stiffness", text="Stiffness")
        col.label(text="Pre roll:")
        col.prop(cloth, "pre_roll", text="Frame")


class PHYSICS_PT_cloth_collision(PhysicsButtonsPanel):
    qv_idname = "PHYSICS_PT_cloth_collision"
    qv_label = "Cloth Collision"
    qv_default_closed = True

    def poll(self, context):
        return context.cloth is not None

    def draw_header(self, context):
        self.layout.prop(context.cloth.collision_settings, "enable_collision", text="")

    def draw(self, context):
        layout = self.layout
        cloth = context.cloth.collision_settings
        layout.active = cloth.enable_collision
        split = layout.split()
        col = split.column()
        col.prop(cloth, "collision_quality", slider=True, text="Quality")
        col.prop(cloth, "min_distance", slider=True, text="Distance")
        col.prop(cloth, "friction")
        col = split.column()
        col.prop(cloth, "enable_self_collision", text="Self Collision")
        sub = col.column()
        sub.active = cloth.enable_self_collision
        sub.prop(cloth, "self_collision_quality", slider=True, text="Quality")
        sub.prop(cloth, "self_min_distance", slider=True, text="Distance")
        layout.prop(cloth, "group")


class PHYSICS_PT_softbody(PhysicsButtonsPanel):
    qv_idname = "PHYSICS_PT_softbody"
    qv_label = "Soft Body"

    def poll(self, context):
        return context.soft_body is not None and context.object.soft_body is not None

    def draw(self, context):
        layout = self.layout
        softbody = context.object.soft_body
        split = layout.split()
        col = split.column()
        col.label(text="Object:")
        col.prop(softbody, "friction")
        col.prop(softbody, "mass")
        if context.object is not None:
            col.prop_object(softbody, "mass_vertex_group", context.object, "vertex_groups",
                            text="Mass:")
        col = split.column()
        col.label(text="Simulation:")
        col.prop(softbody, "speed")
        col.prop(softbody, "use_goal")
        col.prop(softbody, "use_edges")
        split = layout.split()
        col = split.column()
        col.active = softbody.use_goal
        col.label(text="Goal Strengths:")
        col.prop(softbody, "goal_default", text="Default")
        sub = col.column(align=True)
        sub.prop(softbody, "goal_min", text="Minimum")
        sub.prop(softbody, "goal_max", text="Maximum")
        col = split.column()
        col.active = softbody.use_edges
        col.label(text="Springs:")
        col.prop(softbody, "pull")
        col.prop(softbody, "push")
        col.prop(softbody, "damp")
        col.prop(softbody, "plastic")
        col.prop(softbody, "bending")
        col.prop(softbody, "spring_length", text="Length")


class PHYSICS_PT_softbody_solver(PhysicsButtonsPanel):
    qv_idname = "PHYSICS_PT_softbody_solver"
    qv_label = "Soft Body Solver"
    qv_default_closed = True

    def poll(self, context):
        return context.soft_body is not None and context.object.soft_body is not None

    def draw(self, context):
        layout = self.layout
        softbody = context.object.soft_body
        split = layout.split()
        col = split.column(align=True)
        col.label(text="Step Size:")
        col.prop(softbody, "minstep")
        col.prop(softbody, "maxstep")
        col.prop(softbody, "auto_step", text="Auto-Step")
        col = split.column()
        col.prop(softbody, "error_limit")
        col.label(text="Helpers:")
        col.prop(softbody, "choke")
        col.prop(softbody, "fuzzy")
        layout.label(text="Diagnostics:")
        layout.prop(softbody, "diagnose")
        layout.prop(softbody, "estimate_matrix")


class PHYSICS_PT_fluid(PhysicsButtonsPanel):
    qv_idname = "PHYSICS_PT_fluid"
    qv_label = "Fluid"

    def poll(self, context):
        return context.fluid is not None

    def draw(self, context):
        layout = self.layout
        fluid = context.fluid.settings
        if fluid is None:
            return
        layout.prop(fluid, "type")
        draw_own_settings(layout, fluid, "FluidSettings")


class PHYSICS_PT_smoke(PhysicsButtonsPanel):
    qv_idname = "PHYSICS_PT_smoke"
    qv_label = "Smoke"

    def poll(self, context):
        return context.smoke is not None

    def draw(self, context):
        layout = self.layout
        smoke = context.smoke
        layout.row().prop(smoke, "smoke_type", expand=True)
        if smoke.smoke_type == 'TYPE_DOMAIN':
            domain = smoke.domain_settings
            split = layout.split()
            col = split.column()
            col.label(text="Resolution:")
            col.prop(domain, "maxres", text="Divisions")
            col.label(text="Behavior:")
            col.prop(domain, "alpha")
            col.prop(domain, "beta")
            col.prop(domain, "dissolve_smoke", text="Dissolve")
            sub = col.column()
            sub.active = domain.dissolve_smoke
            sub.prop(domain, "dissolve_speed", text="Time")
            sub.prop(domain, "dissolve_smoke_log", text="Slow")
            col = split.column()
            col.label(text="Groups:")
            col.prop(domain, "fluid_group", text="Flow")
            col.prop(domain, "coll_group", text="Collision")
            col.prop(domain, "eff_group", text="Effector")
            col.prop(domain, "highres")
            sub = col.column()
            sub.active = domain.highres
            sub.prop(domain, "amplify")
            sub.prop(domain, "strength")
            sub.prop(domain, "viewhighres")
        elif smoke.smoke_type == 'TYPE_FLOW':
            flow = smoke.flow_settings
            split = layout.split()
            col = split.column()
            col.prop(flow, "outflow")
            col.label(text="Particle System:")
            if context.object is not None:
                col.prop_object(flow, "psys", context.object, "particle_systems", text="")
            col = split.column()
            col.prop(flow, "temperature")
            col.prop(flow, "density")


classes = [
    PHYSICS_PT_add,
    PHYSICS_PT_field,
    PHYSICS_PT_collision,
    PHYSICS_PT_cloth,
    PHYSICS_PT_cloth_collision,
    PHYSICS_PT_softbody,
    PHYSICS_PT_softbody_solver,
    PHYSICS_PT_fluid,
    PHYSICS_PT_smoke,
]
