/* Which vertex-merge technique an operation runs, chosen by the program's debug value, and
 * the one-line announcement whenever the choice changes. */
#pragma once

enum class BOP_MergeTechnique { None, Old, New };

/* Debug value 100 selects the old technique. The last announced technique is process-wide
 * and swapped atomically, so two operations at once announce a change once. */
BOP_MergeTechnique BOP_chooseMergeTechnique(int debugValue);
