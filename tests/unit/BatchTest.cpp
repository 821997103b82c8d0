#include "engine/core/MemoryBudget.h"
#include "engine/frontend/SyntaxTree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace Norv;

namespace {

// Records its destruction, to observe the order and completeness of Batch::clear.
template <std::size_t Size>
class Probe : public BatchObject {
public:
    Probe(Batch& batch, std::vector<int>& log, int id) : BatchObject(batch, destroyAs<Probe>), log_(log), id_(id) {}
    ~Probe() { log_.push_back(id_); }

    char payload[Size] = {};

private:
    std::vector<int>& log_;
    int id_;
};

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

}  // namespace

TEST(Batch, BumpsWithinABlockInMultiplesOfEight) {
    Batch batch;
    void* first = batch.allocate(1);
    void* second = batch.allocate(13);
    void* third = batch.allocate(8);
    EXPECT_EQ(address(second) - address(first), 8u);
    EXPECT_EQ(address(third) - address(second), 16u);
    EXPECT_EQ(address(first) % 8, 0u);
    EXPECT_EQ(batch.used, 32u);
}

TEST(Batch, OpensANewBlockWhenTheRestIsTooSmall) {
    Batch batch;
    batch.allocate(9992);
    void* block = batch.currentBlock;
    batch.allocate(8);  // exactly fills the block
    EXPECT_EQ(batch.currentBlock, block);
    EXPECT_EQ(batch.used, 10000u);
    batch.allocate(1);
    EXPECT_NE(batch.currentBlock, block);
    EXPECT_EQ(batch.used, 8u);
    // A whole block's worth still fits in a block; one byte more gets storage of its own.
    batch.allocate(10000);
    void* full = batch.currentBlock;
    batch.allocate(10001);
    EXPECT_EQ(batch.currentBlock, full);
    EXPECT_EQ(batch.used, 10000u);
}

TEST(Batch, ClearDestroysNewestFirstAndReleasesEverything) {
    std::vector<int> log;
    Batch batch;
    for (int id = 0; id < 3000; ++id) new (batch) Probe<24>(batch, log, id);
    new (batch) Probe<20000>(batch, log, 3000);  // larger than a block: allocated on its own
    new (batch) Probe<8>(batch, log, 3001);
    batch.clear();
    ASSERT_EQ(log.size(), 3002u);
    for (int i = 0; i < 3002; ++i) EXPECT_EQ(log[i], 3001 - i);
    EXPECT_EQ(batch.objects, nullptr);
    EXPECT_EQ(batch.currentBlock, nullptr);
    EXPECT_EQ(batch.used, batch.blockSize);

    // The batch is usable again after clearing; its destructor clears what is left.
    log.clear();
    {
        Batch again;
        new (again) Probe<8>(again, log, 7);
    }
    EXPECT_EQ(log, std::vector<int>{7});
}

TEST(Batch, ClearsAMillionChainedNodesWithoutRecursion) {
    SyntaxTree tree;
    AbstractSyntaxTree_Node_Expression* chain = tree.create<AbstractSyntaxTree_Node_Number>(SourcePosition{}, 1.0);
    for (int i = 0; i < 1000000; ++i) {
        auto* minus = tree.create<AbstractSyntaxTree_Node_UnaryOperator>(SourcePosition{});
        minus->operand = chain;
        chain = minus;
    }
    tree.batch.clear();
    EXPECT_EQ(tree.batch.objects, nullptr);
}

// Nodes own nothing and are not linked for destruction; objects that own something still are,
// wherever they fall among the nodes.
TEST(Batch, ClearDestroysTheObjectsAmongTheNodes) {
    std::vector<int> log;
    SyntaxTree tree;
    for (int id = 0; id < 1000; ++id) {
        tree.create<AbstractSyntaxTree_Node_Number>(SourcePosition{}, 1.0);
        new (tree.batch) Probe<8>(tree.batch, log, id);
    }
    tree.batch.clear();
    ASSERT_EQ(log.size(), 1000u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(log[i], 999 - i);
}

// The storage before a given object goes back with its charge, whole regions and then the
// object's own region in steps, and the batch knows how far it was passed; the first region
// stays, and a batch holding objects to destroy, which could lie there, keeps all. The room
// the newest region never reached goes back too, and later allocations take a new region.
TEST(Batch, ReleasesTheStorageBeforeAnObjectAndTheRoomAfterTheLast) {
    constexpr std::size_t step = std::size_t{256} << 10;
    MemoryBudget budget(uint64_t{1} << 30);
    MemoryBudget::Scope scope(budget);
    std::vector<int> log;
    Batch withObject;
    new (withObject) Probe<8>(withObject, log, 1);
    void* last = nullptr;
    for (int i = 0; i < 200000; ++i) last = withObject.allocate(40);
    uint64_t charged = budget.used();
    withObject.releaseBefore(withObject.markOf(last));
    EXPECT_EQ(budget.used(), charged);

    Batch batch;
    void* first = batch.allocate(40);
    for (int i = 0; i < 200000; ++i) last = batch.allocate(40);  // 8 MB: three regions of 2 MiB before the last
    charged = budget.used();
    EXPECT_EQ(batch.markOf(first).region, 0u);
    batch.releaseBefore(batch.markOf(first));
    EXPECT_EQ(budget.used(), charged);
    Batch::Mark at = batch.markOf(last);
    EXPECT_EQ(at.region, 4u);
    EXPECT_LE(at, batch.mark());
    EXPECT_LT(batch.passedBytes(), 64u);
    batch.releaseBefore(at);
    EXPECT_EQ(batch.passedBytes(), (std::size_t{64} << 10) + (std::size_t{6} << 20) + at.offset);
    EXPECT_EQ(batch.bytesBefore(at), batch.passedBytes());
    uint64_t front = at.offset / step * step;
    EXPECT_EQ(budget.used(), charged - (std::size_t{6} << 20) - front);
    batch.releaseBefore(at);
    EXPECT_EQ(budget.used(), charged - (std::size_t{6} << 20) - front);
    static_cast<char*>(first)[0] = 1;  // the first region is still there
    static_cast<char*>(last)[39] = 1;  // and so is what follows the mark

    charged = budget.used();
    batch.releaseUnused();
    EXPECT_LT(budget.used(), charged);
    EXPECT_GT(budget.used() + (std::size_t{2} << 20), charged);
    void* after = batch.allocate(10000);
    EXPECT_EQ(batch.markOf(after).region, 5u);
    batch.clear();
}

// A node keeps its kind beside its length; a length too long to share that word (a token of
// over a hundred million characters) is kept whole in front of the node.
TEST(Batch, NodesKeepTheirKindAndAnyLength) {
    SyntaxTree tree;
    for (uint32_t length : {0u, 1u, (1u << 27) - 2, (1u << 27) - 1, 1u << 27, UINT32_MAX - 1, UINT32_MAX}) {
        SourcePosition at{UINT32_MAX - 3, length};
        auto* text = tree.create<AbstractSyntaxTree_Node_String>(at, "text", 4u);
        auto* number = tree.create<AbstractSyntaxTree_Node_Number>(at, 2.5);
        for (const AbstractSyntaxTree_Node* node : {static_cast<const AbstractSyntaxTree_Node*>(text),
                                                   static_cast<const AbstractSyntaxTree_Node*>(number)}) {
            EXPECT_EQ(node->pos, at.pos) << length;
            EXPECT_EQ(node->length(), length);
        }
        EXPECT_EQ(text->kind(), NodeKind::String);
        EXPECT_EQ(text->text(), "text");
        EXPECT_EQ(number->as<AbstractSyntaxTree_Node_Number>(), number);
        EXPECT_EQ(number->as<AbstractSyntaxTree_Node_String>(), nullptr);
        EXPECT_EQ(number->value, 2.5);
    }
}
