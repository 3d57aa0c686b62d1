/* The physics buttons' operators (particle systems, targets, duplication objects, hair
 * connection, boids, point caches and the fluid bake), their registration and the "Particle"
 * keymap of particle edit mode. */
#pragma once

struct ParticleSystem;
struct Object;
struct Scene;
struct bContext;
struct wmKeyConfig;
struct wmKeyMap;
struct wmOperatorType;

/* Calls into editors above this one. */
struct ED_PhysicsKeymapHooks {
  /* Object editing: the proportional-editing items at a level. */
  void (*proportional_editing_items)(wmKeyConfig *keyconf, wmKeyMap *km, int level);
};
extern ED_PhysicsKeymapHooks ED_physics_keymap_hooks;

/* Hands the registration and the keymap to the window manager's start-up. */
void ED_physics_operators_install(void);
/* Start-up: every physics operator type, in their fixed order. */
void ED_physics_register_operators(void);
/* Fills the "Particle" keymap. */
void ED_physics_register_keymaps(wmKeyConfig *keyconf);
void pe_register_particle_operators(void);
void pe_register_boid_operators(void);
void pe_register_particle_keymap(wmKeyConfig *keyconf);

/* 1 when the program-wide break flag is 1 (escape or an interrupt). */
int physics_break_test(void *data);
/* 1 when the context has a scene. */
bool physics_scene_poll(bContext *C);

/* Hair keys into world space (the system becomes global hair), and back onto the nearest
 * emitter faces; hair systems already in that state are left alone. */
void pe_disconnect_system_hair(ParticleSystem *psys, Scene *scene, Object *ob);
void pe_connect_system_hair(Scene *scene, Object *ob, ParticleSystem *psys);

void OBJECT_OT_particle_system_add(wmOperatorType *ot);
void OBJECT_OT_particle_system_remove(wmOperatorType *ot);
void PARTICLE_OT_new(wmOperatorType *ot);
void PARTICLE_OT_new_target(wmOperatorType *ot);
void PARTICLE_OT_target_remove(wmOperatorType *ot);
void PARTICLE_OT_target_move_up(wmOperatorType *ot);
void PARTICLE_OT_target_move_down(wmOperatorType *ot);
void PARTICLE_OT_dupliob_copy(wmOperatorType *ot);
void PARTICLE_OT_dupliob_remove(wmOperatorType *ot);
void PARTICLE_OT_dupliob_move_up(wmOperatorType *ot);
void PARTICLE_OT_dupliob_move_down(wmOperatorType *ot);
void PARTICLE_OT_disconnect_hair(wmOperatorType *ot);
void PARTICLE_OT_connect_hair(wmOperatorType *ot);

void BOID_OT_rule_add(wmOperatorType *ot);
void BOID_OT_rule_del(wmOperatorType *ot);
void BOID_OT_rule_move_up(wmOperatorType *ot);
void BOID_OT_rule_move_down(wmOperatorType *ot);
void BOID_OT_state_add(wmOperatorType *ot);
void BOID_OT_state_del(wmOperatorType *ot);
void BOID_OT_state_move_up(wmOperatorType *ot);
void BOID_OT_state_move_down(wmOperatorType *ot);

void PTCACHE_OT_bake_all(wmOperatorType *ot);
void PTCACHE_OT_free_bake_all(wmOperatorType *ot);
void PTCACHE_OT_bake(wmOperatorType *ot);
void PTCACHE_OT_free_bake(wmOperatorType *ot);
void PTCACHE_OT_bake_from_cache(wmOperatorType *ot);
void PTCACHE_OT_add(wmOperatorType *ot);
void PTCACHE_OT_remove(wmOperatorType *ot);
