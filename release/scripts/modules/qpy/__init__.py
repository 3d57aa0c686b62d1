"""The program's script package: the members of the built-in module _qpy under their public
names (qpy.types, qpy.props, qpy.data, qpy.context, qpy.app, qpy.home_paths, qpy.quorv_paths
and the members later layers add), the operator call syntax of qpy.ops and the script loading
of qpy.utils."""

from _qpy import *  # noqa: F401,F403
import _qpy as _qpy_module

__all__ = [name for name in dir(_qpy_module) if not name.startswith("_")] + ["utils"]
del _qpy_module

# The call syntax of operators over _qpy.ops (the internal module stays _qpy.ops).
del ops  # noqa: F821
from . import ops  # noqa: E402,F401
from . import utils  # noqa: E402

# The program's own operators, menus and headers, for a program with a window manager to
# register them with (not the scripting layer's own tests).
if context.manager is not None:  # noqa: F405
    utils.load_scripts()
