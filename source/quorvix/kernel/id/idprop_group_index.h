/* Name indexes of large ID-property groups, so that adding or replacing the members of a group
 * one by one does not scan the whole group each time.
 *
 * An index is a run-time cache beside the group (the stored group stays a list): built on the
 * first search of a group of at least IDP_GROUP_INDEXED_LENGTH members, kept current by the
 * kernel's own group calls, dropped with the group, and rebuilt when the group's length or ends
 * show it was changed some other way. A member is renamed only through the kernel. */
#pragma once

struct IDProperty;

#define IDP_GROUP_INDEXED_LENGTH 32

/* The first member of group named name, or null; *searched is false when the group is too short
 * to be indexed, and the caller searches the list itself. */
IDProperty *qke_idp_index_find(IDProperty *group, const char *name, bool *searched);
/* prop was just pushed on the end of group. */
void qke_idp_index_appended(IDProperty *group, IDProperty *prop);
/* replacement has just taken old's place in group; old is about to be freed. */
void qke_idp_index_replaced(IDProperty *group, IDProperty *old, IDProperty *replacement);
/* prop has just been unlinked from group. */
void qke_idp_index_removed(IDProperty *group, IDProperty *prop);
/* prop, a member of any group, is about to be renamed. */
void qke_idp_index_member_renaming(const IDProperty *prop);
/* group's members are about to be freed, or the group itself. */
void qke_idp_index_forget(IDProperty *group);
