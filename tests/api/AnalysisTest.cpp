#include "norv/Norv.h"

#include <gtest/gtest.h>

namespace {

using namespace Norv;

TEST(AnalysisTest, Placeholder) {}

}  // namespace
