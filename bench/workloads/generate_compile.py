#!/usr/bin/env python3
"""Writes a long Norv script and the equivalent Lua source, for timing the compilers alone.

Usage: generate_compile.py LINES NORV_FILE LUA_FILE
Each block is one function of ten lines: a declaration, a string literal, a loop, an if with an
else, arithmetic and a call of the function before it.
"""
import sys


def norv_block(k):
    call = f"f{k - 1}(x - 1)" if k > 0 else "0"
    return f"""function real f{k}(real x) {{
    real i, s;
    string t;
    t = "block {k} of the generated script";
    for (i = 0; i < x; i += 1) {{
        if (i % 3 == 1) s += i * {k} - 2; else s -= (i + {k}) / 4;
    }}
    if (x > {k % 7}) s += string_length(t) + {call};
    return s;
}}
"""


def lua_block(k):
    call = f"f{k - 1}(x - 1)" if k > 0 else "0"
    return f"""function f{k}(x)
    local s = 0
    local t
    t = "block {k} of the generated script"
    for i = 0, x - 1 do
        if i % 3 == 1 then s = s + i * {k} - 2 else s = s - (i + {k}) / 4 end
    end
    if x > {k % 7} then s = s + #t + {call} end
    return s
end
"""


def main():
    lines, norv_path, lua_path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    blocks = max(1, lines // 10)
    with open(norv_path, "w") as norv, open(lua_path, "w") as lua:
        for k in range(blocks):
            norv.write(norv_block(k))
            lua.write(lua_block(k))
        norv.write(f"print(to_string(f{blocks - 1}(3)));\n")
        lua.write(f"print(f{blocks - 1}(3))\n")


main()
