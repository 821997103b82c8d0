#!/usr/bin/env python3
"""Writes a long Norv script and the equivalent Lua source, for timing the compilers alone.

Usage: generate_compile.py SHAPE LINES NORV_FILE LUA_FILE
Shapes:
  ordinary     functions of ten lines: declarations, a string, a loop, an if with an else,
               arithmetic and a call of the function before
  functions    one-line functions, each called once
  expressions  assignments of long arithmetic expressions, 40 terms over ten lines
  strings      string literals, distinct and repeated, joined and printed
  nesting      loops and ifs nested 60 deep (legal for both compilers), then closed again
The two programs of a shape do the same work; only their compiling is timed.
"""
import sys


def ordinary(k):
    call = f"f{k - 1}(x - 1)" if k > 0 else "0"
    norv = f"""function real f{k}(real x) {{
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
    lua = f"""function f{k}(x)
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
    return norv, lua, 10


def ordinary_end(count):
    return f"print(to_string(f{count - 1}(3)));\n", f"print(f{count - 1}(3))\n"


# One Lua function may contain at most 131071 others, so the Lua program defines its global
# functions inside wrapper functions, this many to each.
FUNCTIONS_PER_WRAPPER = 10000


def functions(k):
    norv = f"function real g{k}(real a, real b) {{ return a * {k} + b; }}\nx = x + g{k}(x, 1) % 7;\n"
    lua = f"function g{k}(a, b) return a * {k} + b end\nx = x + g{k}(x, 1) % 7\n"
    if k % FUNCTIONS_PER_WRAPPER == 0:
        lua = ("end)()\n" if k else "") + "(function()\n" + lua
    return norv, lua, 2


def functions_end(_):
    return "print(to_string(x));\n", "end)()\nprint(x)\n"


EXPRESSION_LINES = 10


# One assignment over ten lines of four terms each.
def expressions(k):
    lines = []
    for line in range(EXPRESSION_LINES):
        terms = []
        for i in range(4):
            t = 4 * line + i
            terms.append(f"x{(k + t) % 4} * {t + 1}" if t % 2 else f"({(k + t) % 97} - x{t % 4})")
        lines.append("    " + " + ".join(terms))
    text = f"x{k % 4} =\n" + " +\n".join(lines[:-1]) + " -\n" + lines[-1]
    return f"{text};\n", f"{text}\n", EXPRESSION_LINES + 1


def strings(k):
    norv = f's = "literal {k}: some text of an ordinary length" + "same" + s;\n'
    lua = f's = "literal {k}: some text of an ordinary length" .. "same" .. s\n'
    if k % 100 == 99:
        norv += 's = string_part(s, 0, 10);\n'
        lua += 's = string.sub(s, 1, 10)\n'
        return norv, lua, 2
    return norv, lua, 1


NESTING_DEPTH = 60


def nesting(k):
    norv, lua = [], []
    for d in range(NESTING_DEPTH):
        pad = " " * d
        if d % 2:
            norv.append(f"{pad}if (n > {d}) {{")
            lua.append(f"{pad}if n > {d} then")
        else:
            norv.append(f"{pad}while (n < {k + d}) {{")
            lua.append(f"{pad}while n < {k + d} do")
    norv.append(" " * NESTING_DEPTH + "n += 1;")
    lua.append(" " * NESTING_DEPTH + "n = n + 1")
    for d in reversed(range(NESTING_DEPTH)):
        norv.append(" " * d + "}")
        lua.append(" " * d + "end")
    return "\n".join(norv) + "\n", "\n".join(lua) + "\n", 2 * NESTING_DEPTH + 1


SHAPES = {
    "ordinary": ("", "", ordinary, ordinary_end),
    "functions": ("real x;\n", "x = 0\n", functions, functions_end),
    "expressions": ("real x0, x1, x2, x3;\n", "x0, x1, x2, x3 = 0, 0, 0, 0\n", expressions,
                    lambda _: ("print(to_string(x0 + x1));\n", "print(x0 + x1)\n")),
    "strings": ("string s;\n", "s = ''\n", strings, lambda _: ("print(s);\n", "print(s)\n")),
    "nesting": ("real n;\n", "n = 0\n", nesting, lambda _: ("print(to_string(n));\n", "print(n)\n")),
}


def main():
    shape, lines, norv_path, lua_path = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    norv_start, lua_start, piece, end = SHAPES[shape]
    with open(norv_path, "w") as norv, open(lua_path, "w") as lua:
        norv.write(norv_start)
        lua.write(lua_start)
        written, k = 0, 0
        while written < lines:
            norv_text, lua_text, count = piece(k)
            norv.write(norv_text)
            lua.write(lua_text)
            written += count
            k += 1
        norv_end, lua_end = end(k)
        norv.write(norv_end)
        lua.write(lua_end)


main()
