#include "engine/codegen/RecordIndex.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

using namespace Norv;

namespace {

struct Named {
    std::string name;
};

// A hash with few values, so that long runs of colliding entries form and removal has to shift
// entries from their home slots and from others' back into holes.
struct CollidingKey {
    using Key = std::string;
    static Key keyOf(const Named& record) { return record.name; }
    static size_t hash(const Key& key) { return key.size() % 3; }
    static bool equal(const Key& a, const Key& b) { return a == b; }
};

}  // namespace

// Random puts and removes against a plain map of the same entries: after every step each key
// finds exactly the entry the map holds.
TEST(RecordIndex, AgreesWithAMapUnderCollisions) {
    std::vector<Named> records;
    for (int i = 0; i < 200; ++i)
        records.push_back({std::string(static_cast<size_t>(1 + i % 7), 'a') + std::to_string(i % 40)});
    RecordIndex<Named, CollidingKey> index(records);
    std::map<std::string, int32_t> model;
    std::mt19937 random(7);
    for (int step = 0; step < 5000; ++step) {
        auto record = static_cast<int32_t>(random() % records.size());
        const std::string& key = records[static_cast<size_t>(record)].name;
        if (random() % 3 != 0) {
            auto found = model.find(key);
            int32_t expected = found == model.end() ? -1 : found->second;
            EXPECT_EQ(index.put(record), expected);
            model[key] = record;
        } else {
            index.remove(record);
            if (auto found = model.find(key); found != model.end() && found->second == record) model.erase(found);
        }
        for (const Named& r : records) {
            auto found = model.find(r.name);
            ASSERT_EQ(index.find(r.name), found == model.end() ? -1 : found->second) << step;
        }
    }
    index.release();
    EXPECT_EQ(index.find(records[0].name), -1);
    EXPECT_EQ(index.put(0), -1);
}
