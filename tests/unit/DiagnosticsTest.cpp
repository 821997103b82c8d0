#include "engine/core/Diagnostics.h"
#include "engine/frontend/Parser.h"

#include <gtest/gtest.h>

using namespace Norv;

namespace {

// The report text the compile operation would show for a source that fails to parse.
std::string errorTextFor(std::string_view source) {
    Tokenizer tokens;
    SyntaxTree tree;
    try {
        tokens.tokenize(source);
        Parser(tokens, tree).parse();
    } catch (const ParseErrorException& e) {
        return compileErrorText(source, e);
    }
    return "no error";
}

}  // namespace

TEST(Excerpt, LinesColumnsAndCarets) {
    struct Case {
        const char* source;
        uint32_t pos;
        uint32_t length;
        const char* excerpt;
    } cases[] = {
        {"$ x;", 0, 1, "Line 1, pos 0:\n$ x;\n^"},
        {"a;\nb;\nc = d $ e;\nf;", 12, 1, "Line 3, pos 6:\nc = d $ e;\n      ^"},
        // End of text right after a line feed: an empty line and no caret line content.
        {"x = 1;\n", 7, 0, "Line 2, pos 0:\n\n"},
        {"a;\n\nb;\n\n", 8, 0, "Line 5, pos 0:\n\n"},
        // End of text on an indented last line: the column counts the indentation, the
        // excerpt and the caret line do not.
        {"real x;\n  x = 1 +", 17, 0, "Line 2, pos 9:\nx = 1 +\n       "},
        // Carriage returns end lines for the excerpt but are not counted as lines.
        {"a;\rb $ c;", 5, 1, "Line 1, pos 2:\nb $ c;\n  ^"},
        {"a;\r\n b $ c;", 7, 1, "Line 2, pos 3:\nb $ c;\n  ^"},
        // A stretch spanning a line break runs to the end of the line where it ends.
        {"x = \"ab\ncd\"; y;\nz;", 4, 7, "Line 1, pos 4:\nx = \"ab\ncd\"; y;\n    ^^^^^^^"},
        // Columns count characters, not bytes.
        {"\"\xC3\xA9\" + $;", 6, 1, "Line 1, pos 6:\n\"\xC3\xA9\" + $;\n      ^"},
        {"\t \tx $ y;", 5, 1, "Line 1, pos 5:\nx $ y;\n  ^"},
        {"ab", 0, 2, "Line 1, pos 0:\nab\n^^"},
        {"", 0, 0, "Line 1, pos 0:\n\n"},
        // A stretch beyond the text is cut at its end rather than read past it.
        {"ab", 5, 3, "Line 1, pos 2:\nab\n  "},
    };
    for (const auto& c : cases) EXPECT_EQ(excerpt(c.source, c.pos, c.length), c.excerpt) << c.source;
}

TEST(Excerpt, CompileErrorTextOfATabIndentedLine) {
    EXPECT_EQ(errorTextFor("real x;\n\tx = 1 $ 2;"),
              "Error: Unknown binary operator.\n\nLine 2, pos 7:\nx = 1 $ 2;\n      ^");
    EXPECT_EQ(errorTextFor("\"\xC3\xA9\" + $;"),
              "Error: Unknown unary operator.\n\nLine 1, pos 6:\n\"\xC3\xA9\" + $;\n      ^");
    EXPECT_EQ(errorTextFor("x = 1 +\n"), "Error: Unexpected end.\n\nLine 2, pos 0:\n\n");
}
