#pragma once

#include "norv/Norv.h"

#include <gtest/gtest.h>

#include <string_view>

namespace Norv::Testing {

// The compiled script; a compile error fails the test.
inline Script compiled(const Engine& engine, std::string_view source) {
    Result<Script> script = engine.compile(source);
    if (!script) ADD_FAILURE() << script.error().text;
    return script.value();
}

}  // namespace Norv::Testing
