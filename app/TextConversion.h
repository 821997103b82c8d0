#pragma once

#include <string_view>

#include <wx/string.h>

namespace Norv {

// The engine's UTF-8 text as a wxString that GTK will always accept. Scripts can build text
// that is not valid UTF-8 (stray bytes, encoded surrogates, code points past U+10FFFF) or that
// holds NUL, which GTK truncates at; each such character becomes U+FFFD. Characters are cut
// where the engine cuts them, so one engine character is always one shown character.
wxString toWxString(std::string_view utf8);

}  // namespace Norv
