/* The Lua 5.4 side of CallBench: one lua_pcall of f(x) = x + 1 from C, and one call of the C
   function g from Lua, beside a Lua-to-Lua call of f, the last two inside a Lua loop from
   which the cost of the same loop doing the addition itself is taken off. Prints ns per call,
   the best of five runs of each, in processor time as CallBench's CPU column. */
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#define CALLS 1000000
#define RUNS 5

static const char* const SCRIPT =
    "local function f(x) return x + 1 end\n"
    "F = f\n"
    "local g = G\n"
    "function toHost(n) local s = 0 for i = 1, n do s = g(s) end return s end\n"
    "function toScript(n) local s = 0 for i = 1, n do s = f(s) end return s end\n"
    "function inLoop(n) local s = 0 for i = 1, n do s = s + 1 end return s end\n";

static int g(lua_State* L) {
    lua_pushnumber(L, lua_tonumber(L, 1) + 1);
    return 1;
}

static double seconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void check(lua_State* L, int status) {
    if (status == LUA_OK) return;
    fprintf(stderr, "%s\n", lua_tostring(L, -1));
    exit(1);
}

/* f stays at stack index 1; each call pushes it and its argument. */
static double hostToScript(lua_State* L) {
    double x = 0, start = seconds();
    for (int i = 0; i < CALLS; ++i) {
        lua_pushvalue(L, 1);
        lua_pushnumber(L, x);
        check(L, lua_pcall(L, 1, 1, 0));
        x = lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    return (seconds() - start) / CALLS * 1e9;
}

static double loop(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    lua_pushinteger(L, CALLS);
    double start = seconds();
    check(L, lua_pcall(L, 1, 1, 0));
    double elapsed = seconds() - start;
    lua_pop(L, 1);
    return elapsed / CALLS * 1e9;
}

static double best(lua_State* L, double (*measure)(lua_State*, const char*), const char* name) {
    double result = measure(L, name);
    for (int run = 1; run < RUNS; ++run) {
        double t = measure(L, name);
        if (t < result) result = t;
    }
    return result;
}

static double hostToScriptOnce(lua_State* L, const char* unused) {
    (void)unused;
    return hostToScript(L);
}

int main(void) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "G", g);
    check(L, luaL_dostring(L, SCRIPT));
    lua_getglobal(L, "F");
    double toScriptCall = best(L, hostToScriptOnce, NULL);
    double toHost = best(L, loop, "toHost");
    double toScript = best(L, loop, "toScript");
    double addition = best(L, loop, "inLoop");
    printf("lua host-to-script call (lua_pcall) ns: %.1f\n", toScriptCall);
    printf("lua script-to-host call ns: %.1f\n", toHost - addition);
    printf("lua script-to-script call ns: %.1f\n", toScript - addition);
    lua_close(L);
    return 0;
}
