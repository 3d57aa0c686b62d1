"""The program's script package: the members of the built-in module _qpy under their public
names (qpy.data, qpy.app, qpy.context, qpy.home_paths, qpy.quorv_paths and the members later
layers add)."""

from _qpy import *  # noqa: F401,F403
import _qpy as _qpy_module

__all__ = [name for name in dir(_qpy_module) if not name.startswith("_")]
del _qpy_module

# The call syntax of operators over _qpy.ops (the internal module stays _qpy.ops).
del ops  # noqa: F821
from . import ops  # noqa: E402,F401
