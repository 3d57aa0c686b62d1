"""Script-side base classes of the data-access struct types.

Empty for now: a class defined here named after a struct type (with __slots__ and the struct
type's base class as its first base) would extend that type's generated class."""
