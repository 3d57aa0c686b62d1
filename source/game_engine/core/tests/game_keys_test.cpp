/* The GameKeys module: its codes, the name and the character of a code, and a second set-up
 * keeping the module. */
#include "DV_GameKeys.h"

#include "script_eval.h"

#include <gtest/gtest.h>

namespace
{

// Each row is a script whose result is compared as text, errors included. The two counts of 113
// together show that no two integer constants share a value. The rows also fix the edges: a float
// code is accepted, an unknown code and a string raise the same error, and a key without a
// character gives an empty string.
TEST(GameKeys, CodesNamesAndCharacters)
{
  PyObject *module = DV_InitGameKeys();
  ASSERT_NE(module, nullptr);
  const struct {
    const char *code;
    const char *expected;
  } rows[] = {
      {"result = (GameKeys.AKEY, GameKeys.ZKEY, GameKeys.ZEROKEY, GameKeys.NINEKEY)",
       "(97, 122, 48, 57)"},
      {"result = (GameKeys.F1KEY, GameKeys.F19KEY, GameKeys.PAUSEKEY, GameKeys.MOUSEY)",
       "(162, 180, 181, 196)"},
      {"result = len([v for k, v in vars(GameKeys).items() if isinstance(v, int)])", "113"},
      {"result = len(set(v for k, v in vars(GameKeys).items() if isinstance(v, int)))", "113"},
      {"result = GameKeys.__doc__", "This modules provides defines for key-codes"},
      {"result = GameKeys.EventToString(130)", "ESCKEY"},
      {"result = GameKeys.EventToString(97.0)", "AKEY"},
      {"result = GameKeys.EventToString(192)",
       "error: ValueError: GameKeys.EventToString(int): expected a valid int keyboard event"},
      {"result = GameKeys.EventToString('AKEY')",
       "error: ValueError: GameKeys.EventToString(int): expected a valid int keyboard event"},
      {"result = [GameKeys.EventToCharacter(*a) for a in ((97, 0), (97, 1), (49, 1), (130, 0))]",
       "['a', 'A', '!', '']"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(script_eval(std::string("import GameKeys\n") + row.code), row.expected);
  }
  /* a second game start keeps the module as it is */
  EXPECT_EQ(script_eval("import GameKeys\nGameKeys.MARK = 1\nresult = 0"), "0");
  // The attribute set by the script is the witness: a module built anew would lack MARK, even
  // under the same name.
  PyObject *again = DV_InitGameKeys();
  EXPECT_EQ(again, module);
  EXPECT_EQ(script_eval("import GameKeys\nresult = GameKeys.MARK"), "1");
  // Each set-up call hands out a reference of its own, so both are released.
  Py_DECREF(again);
  Py_DECREF(module);
}

}  // namespace
