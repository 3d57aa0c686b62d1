/* One logic frame of 10,000 objects, each an always sensor (positive pulses, frequency 0) into an
 * AND controller into a random actuator drawing an int from 1 to 6 into a property, side by side
 * with the same chain as Lua 5.4 functions, one per object, called from one C loop. One
 * iteration is one frame of all objects. */
#include "IntValue.h"
#include "SCA_AlwaysSensor.h"
#include "SCA_BasicEventManager.h"
#include "SCA_IActuator.h"
#include "SCA_IObject.h"
#include "SCA_LogicGates.h"
#include "SCA_LogicManager.h"
#include "SCA_RandomActuator.h"

#include <lua.hpp>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

constexpr int kObjects = 10000;

void BM_LogicFrame_Engine(benchmark::State &state)
{
  SCA_LogicManager *manager = new SCA_LogicManager();
  SCA_BasicEventManager *basic = new SCA_BasicEventManager(manager);
  manager->AppendEventManager(basic);
  std::vector<SCA_IObject *> objects;
  for (int i = 0; i < kObjects; i++) {
    SCA_IObject *object = new SCA_IObject();
    CIntValue *roll = new CIntValue(0);
    object->StoreProperty("roll", roll);
    roll->ReleaseReference();
    SCA_AlwaysSensor *sensor = new SCA_AlwaysSensor(basic, object);
    sensor->ConfigurePulses(true, false, 0);
    SCA_ANDController *gate = new SCA_ANDController(object);
    gate->AssignStateMask(1);
    SCA_RandomActuator *actuator = new SCA_RandomActuator(
        object, i + 1, SCA_RandomActuator::KX_RANDOMACT_INT_UNIFORM, 1, 6, "roll");
    object->AppendSensor(sensor);
    object->AppendController(gate);
    object->AppendActuator(actuator);
    manager->ConnectSensor(gate, sensor);
    manager->ConnectActuator(gate, actuator);
    sensor->ReleaseReference();
    gate->ReleaseReference();
    actuator->ReleaseReference();
    object->ChangeState(1);
    objects.push_back(object);
  }
  for (auto _ : state) {
    manager->StartLogicFrame(0.0, 1.0 / 60.0);
    manager->StepActuators(0.0, true);
    manager->FinishLogicFrame();
  }
  const double roll = objects.back()->FindProperty("roll")->AsNumber();
  if (roll < 1 || roll > 6) {
    state.SkipWithError("the random actuator wrote no roll");
  }
  for (SCA_IObject *object : objects) {
    for (SCA_ISensor *s : object->Sensors()) {
      manager->DisconnectSensor(s);
    }
    for (SCA_IController *c : object->Controllers()) {
      manager->DisconnectController(c);
    }
    for (SCA_IActuator *a : object->Actuators()) {
      manager->DisconnectActuator(a);
    }
    object->ReleaseReference();
  }
  delete manager;
}
BENCHMARK(BM_LogicFrame_Engine)->Unit(benchmark::kMillisecond);

/* Each object is a table with its own property and three closures: the sensor reads true, the
 * gate ANDs its one sensor, the actuator writes math.random(1, 6). */
const char *const kLuaChain =
    "function make_object()\n"
    "  local o = {roll = 0}\n"
    "  local function sensor() return true end\n"
    "  local function gate() return sensor() end\n"
    "  local function actuator() o.roll = math.random(1, 6) end\n"
    "  return function()\n"
    "    if gate() then actuator() end\n"
    "  end, o\n"
    "end\n";

void BM_LogicFrame_Lua(benchmark::State &state)
{
  lua_State *L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_dostring(L, kLuaChain) != LUA_OK) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
    return;
  }
  std::vector<int> steps;
  int last_object = LUA_NOREF;
  for (int i = 0; i < kObjects; i++) {
    lua_getglobal(L, "make_object");
    lua_call(L, 0, 2);
    last_object = luaL_ref(L, LUA_REGISTRYINDEX);
    steps.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
  }
  for (auto _ : state) {
    for (int ref : steps) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
      if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        break;
      }
    }
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, last_object);
  lua_getfield(L, -1, "roll");
  const lua_Integer roll = lua_tointeger(L, -1);
  if (roll < 1 || roll > 6) {
    state.SkipWithError("the Lua chain wrote no roll");
  }
  lua_close(L);
}
BENCHMARK(BM_LogicFrame_Lua)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
