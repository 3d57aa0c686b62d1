/* The table of the 35 type records: the small ones here, the others beside their types' code
 * (declared in mod_intern.h). */
#include "MOD_modifiertypes.h"

#include "MOD_util.h"
#include "mod_intern.h"
#include "modifier_types.h"

#include <mutex>

// Supplies the first five fields of a record. Name and size are both taken from the same settings
// type and cannot drift apart. Designated initializers must follow the order of declaration, so
// the callbacks come after this macro; those not named are null.
#define MOD_ROW(type_name, settings, kind_value, flag_bits)                                      \
  .name = type_name, .structName = #settings, .structSize = int(sizeof(settings)),              \
  .kind = kind_value, .flags = flag_bits

// Short forms of the flag bits, so that each row below fits on a line.
static constexpr int M = MOD_TYPE_ACCEPTS_MESH;
static constexpr int P = MOD_TYPE_ACCEPTS_POINTS;
static constexpr int MAP = MOD_TYPE_SUPPORTS_MAPPING;
static constexpr int ORIG = MOD_TYPE_NEEDS_ORIGINAL_DATA;
static constexpr int MARK = MOD_TYPE_HAS_CACHE_MARK;
static constexpr int ONE = MOD_TYPE_SINGLE;
static constexpr int NOADD = MOD_TYPE_NO_USER_ADD;

// Holds slot 0 of the table, so that a type of 0 still finds a record, one that always reports
// itself inactive.
static const ModifierTypeRecord modifierType_None = {
    MOD_ROW("None", ModifierData, MODIFIER_KIND_NONE, M | P),
    .isDisabled = QKE_modifier_always_inactive,
};

/* The soft-body step itself comes through MOD_simulation_hooks. */
static const ModifierTypeRecord modifierType_Softbody = {
    MOD_ROW("Softbody", SoftbodyModifierData, MODIFIER_KIND_DEFORM_ONLY, P | ORIG | ONE),
    .deformVerts = mod_softbody_host_deform,
    .dependsOnTime = QKE_modifier_time_always,
};

// Has its own copy and free callbacks beside the deform one, but no time callback, unlike the
// other simulation records here.
static const ModifierTypeRecord modifierType_ParticleSystem = {
    MOD_ROW("ParticleSystem", ParticleSystemModifierData, MODIFIER_KIND_DEFORM_ONLY,
            M | MAP | MARK),
    .copySettings = mod_particle_host_copy,
    .deformVerts = mod_particle_host_deform,
    .initSettings = mod_particle_host_init,
    .requiredLayers = mod_particle_host_layers,
    .freeSettings = mod_particle_host_free,
};

// The only record in this group that works through apply and returns a mesh; the others move
// vertices in place through deformVerts.
static const ModifierTypeRecord modifierType_Cloth = {
    MOD_ROW("Cloth", ClothModifierData, MODIFIER_KIND_NONCONSTRUCTIVE, M | MARK | ONE),
    .copySettings = mod_cloth_host_copy,
    .apply = mod_cloth_host_apply,
    .initSettings = mod_cloth_host_init,
    .requiredLayers = mod_cloth_host_layers,
    .freeSettings = mod_cloth_host_free,
    .addDependencies = mod_cloth_host_relations,
    .dependsOnTime = QKE_modifier_time_always,
};

static const ModifierTypeRecord modifierType_Collision = {
    MOD_ROW("Collision", CollisionModifierData, MODIFIER_KIND_DEFORM_ONLY, M | ONE),
    .deformVerts = mod_collision_host_deform,
    .initSettings = mod_collision_host_init,
    .freeSettings = mod_collision_host_free,
    .dependsOnTime = QKE_modifier_time_always,
};

// The NOADD bit marks it as a type that users do not add themselves.
static const ModifierTypeRecord modifierType_Surface = {
    MOD_ROW("Surface", SurfaceModifierData, MODIFIER_KIND_DEFORM_ONLY, M | NOADD),
    .deformVerts = mod_surface_host_deform,
    .initSettings = mod_surface_host_init,
    .freeSettings = mod_surface_host_free,
    .dependsOnTime = QKE_modifier_time_always,
};

// Names an explicit callback for having no relations instead of leaving the field null.
static const ModifierTypeRecord modifierType_Smoke = {
    MOD_ROW("Smoke", SmokeModifierData, MODIFIER_KIND_DEFORM_ONLY, M | MARK | ONE),
    .copySettings = mod_smoke_host_copy,
    .deformVerts = mod_smoke_host_deform,
    .initSettings = mod_smoke_host_init,
    .freeSettings = mod_smoke_host_free,
    .addDependencies = QKE_modifier_no_relations,
    .dependsOnTime = QKE_modifier_time_always,
};

// The position in this list is the type number, so the order must match the modifier type
// constants and a new type goes in at its own number. Too many rows fail to compile, but too few
// leave null pointers at the end, which the two functions below would pass on unchecked.
static const ModifierTypeRecord *const mod_type_table[NUM_MODIFIER_TYPES] = {
    &modifierType_None,         &modifierType_Subsurf,        &modifierType_Lattice,
    &modifierType_Curve,        &modifierType_Build,          &modifierType_Mirror,
    &modifierType_Decimate,     &modifierType_Wave,           &modifierType_Armature,
    &modifierType_Hook,         &modifierType_Softbody,       &modifierType_Boolean,
    &modifierType_Array,        &modifierType_EdgeSplit,      &modifierType_Displace,
    &modifierType_UVProject,    &modifierType_Smooth,         &modifierType_Cast,
    &modifierType_MeshDeform,   &modifierType_ParticleSystem, &modifierType_ParticleInstance,
    &modifierType_Explode,      &modifierType_Cloth,          &modifierType_Collision,
    &modifierType_Bevel,        &modifierType_Shrinkwrap,     &modifierType_Fluidsim,
    &modifierType_Mask,         &modifierType_SimpleDeform,   &modifierType_Multires,
    &modifierType_Surface,      &modifierType_Smoke,          &modifierType_ShapeKey,
    &modifierType_Solidify,     &modifierType_Screw,
};

static std::once_flag mod_types_filled;

// Registers every record under its table index. It may be called repeatedly and from several
// threads: the first call does the work, calls made meanwhile wait for it, and later ones return
// at once.
void QKE_modifier_types_fill(void)
{
  std::call_once(mod_types_filled, [] {
    for (int type = 0; type < NUM_MODIFIER_TYPES; type++) {
      QKE_modifier_type_register(type, mod_type_table[type]);
    }
  });
}

// Reads the table directly and so works before the records are registered. The cast turns -1 into
// a huge number, so one comparison rejects both negative and too large types with null.
const ModifierTypeRecord *MOD_type_record(int type)
{
  return unsigned(type) < unsigned(NUM_MODIFIER_TYPES) ? mod_type_table[type] : nullptr;
}
