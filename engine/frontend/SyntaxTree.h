#pragma once

#include "engine/core/Diagnostics.h"
#include "engine/core/TypeCode.h"
#include "engine/frontend/TokenStarts.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <string_view>
#include <vector>

namespace Norv {
class Batch;
}

// Base of everything allocated in a Batch. An object that owns something links itself at the
// head of the batch's object list when constructed, with the function that destroys it, so
// even a partly built tree is destroyed completely by Batch::clear. The link and the function
// sit in the two words just before the object, placed there by operator new, so that objects
// that own nothing (every syntax-tree node) carry neither and are never destroyed one by one.
// The class has no virtual functions: a node's storage is its fields alone.
class BatchObject {
public:
    using Destroy = void (*)(BatchObject*);

    BatchObject(Norv::Batch& batch, Destroy destroy);
    BatchObject(const BatchObject&) = delete;
    BatchObject& operator=(const BatchObject&) = delete;

    // The Destroy of a linked object of class T.
    template <class T>
    static void destroyAs(BatchObject* object) {
        static_cast<T*>(object)->~T();
    }

    // Storage with room for the link and the destroy function in front of the object.
    static void* operator new(std::size_t size, Norv::Batch& batch);  // defined after Batch
    // Storage belongs to the batch: a delete expression frees nothing, and the batch releases
    // blocks and individually allocated objects in clear().
    static void operator delete(void*) {}
    static void operator delete(void*, Norv::Batch&) {}

    // The object created before this one in the same batch, and what destroys this one; only
    // for a linked object.
    BatchObject*& next() { return reinterpret_cast<BatchObject**>(this)[-1]; }
    Destroy& destroyer() { return reinterpret_cast<Destroy*>(this)[-2]; }

protected:
    // An object that owns nothing: no link, nothing for clear to destroy.
    BatchObject() = default;
    ~BatchObject() = default;
};

namespace Norv {

class CodeGenerator;

// Block allocator that owns every node of one syntax tree. Allocation is a bump within
// 10000-byte blocks (8-byte rounding); clear destroys objects newest first without recursion,
// since nodes never own each other. Blocks are cut from regions of one large page each, so
// that a large tree is backed by large pages (LargePages.h) and can be given back from its
// start as it is used up.
class Batch {
public:
    Batch() = default;
    ~Batch() { clear(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // A bump of `used` inside the current block, inline: the parser allocates a node for
    // nearly every token.
    void* allocate(std::size_t size) {
        if (used + size > blockSize) return allocateSlowly(size);
        void* storage = static_cast<char*>(currentBlock) + BLOCK_HEADER_BYTES + used;
        used += static_cast<uint32_t>(roundUp8(size));
        return storage;
    }
    void clear();

    // A place in allocation order: regions are numbered in the order they are cut, and
    // storage is cut from a region from its start, so marks order allocations.
    struct Mark {
        std::size_t region = 0;
        std::size_t offset = 0;
        friend auto operator<=>(const Mark&, const Mark&) = default;
    };
    // After every allocation.
    static constexpr Mark END{SIZE_MAX, SIZE_MAX};
    // Where `object` lies; the start of the first region for an object in no region.
    Mark markOf(const void* object) const;
    // Where the next allocation goes, or a place before it.
    Mark mark() const;
    // Gives back the storage before `mark`, but for the first region: the caller has done
    // with every object allocated there. Whole regions are freed; in the region of the mark
    // storage goes back RELEASE_STEP bytes at a time. Nothing happens while the batch holds
    // objects to destroy, which could lie there.
    void releaseBefore(Mark mark);
    // Bytes allocated before `mark`, counting whole blocks, in allocation order.
    std::size_t bytesBefore(Mark mark) const {
        return mark.region < regions_.size() ? regions_[mark.region].start + mark.offset : 0;
    }
    // bytesBefore the furthest mark given to releaseBefore: how far the caller has passed.
    std::size_t passedBytes() const { return passed_; }
    // Gives back the room of the newest region that no allocation has reached, once the
    // batch is complete: a large page is backed whole by its first touch. Later allocations
    // open a new region.
    void releaseUnused();

    uint32_t blockSize = 10000;
    uint32_t used = 10000;  // starts full, so the first allocation opens a block
    void* currentBlock = nullptr;  // each block begins with a link to the previous one
    BatchObject* objects = nullptr;

private:
    friend class ::BatchObject;

    // Each block starts with the link to the block allocated before it; objects follow.
    static constexpr std::size_t BLOCK_HEADER_BYTES = sizeof(void*);
    static constexpr std::size_t roundUp8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

    void* allocateSlowly(std::size_t size);
    struct Region {
        void* storage;
        std::size_t size;
        std::size_t start = 0;          // bytes of the regions before it
        std::size_t releasedFront = 0;  // bytes from its start that releaseBefore has passed
        std::size_t givenBack = 0;      // bytes given back and refunded before it is freed
    };
    // A step of 256 KiB splits a large page into eight parts, each given back in one call.
    static constexpr std::size_t RELEASE_STEP = std::size_t{256} << 10;

    void openBlock();
    void openRegion(std::size_t blockBytes);
    // Discards `bytes` of `region` from `offset` and refunds what the system took.
    void giveBack(Region& region, std::size_t offset, std::size_t bytes);
    void freeRegion(Region& region);

    std::vector<void*> ownAllocations_;  // objects larger than a block
    std::vector<Region> regions_;  // the newest last; a released one has no storage
    std::size_t regionUsed_ = 0;  // bytes of the newest region already cut into blocks
    std::size_t releasedUpTo_ = 1;  // regions before this one, the first excepted, are released
    std::size_t passed_ = 0;
    mutable std::size_t lastMarked_ = 0;  // the region of markOf's last answer
};

}  // namespace Norv

inline void* BatchObject::operator new(std::size_t size, Norv::Batch& batch) {
    constexpr std::size_t header = sizeof(BatchObject*) + sizeof(Destroy);
    return static_cast<char*>(batch.allocate(header + size)) + header;
}

namespace Norv {

// The name of a variable, a function, a call or an operator: where its characters start in the source.
// A name is a maximal run of identifier characters or of operator characters, so its end is
// where the run ends, and one pointer stands for it rather than a pointer and a length.
class NameText {
public:
    NameText(const char* start) : start_(start ? start : "") {}  // NOLINT: a name converts freely
    NameText(std::string_view text) : NameText(text.data()) {}  // NOLINT: the run's start

    operator std::string_view() const { return {start_, runLength(start_)}; }  // NOLINT
    friend bool operator==(NameText name, std::string_view text) { return std::string_view(name) == text; }
    friend bool operator==(NameText a, NameText b) { return std::string_view(a) == std::string_view(b); }
    friend bool operator==(NameText name, const char* text) { return std::string_view(name) == text; }
    std::size_t size() const { return runLength(start_); }
    bool empty() const { return size() == 0; }

private:
    // Bit 1: identifier character; bit 2: operator character.
    static constexpr std::array<uint8_t, 256> CHARACTER_CLASSES = [] {
        std::array<uint8_t, 256> classes{};
        for (int c = 0; c < 256; ++c) {
            bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (letter || (c >= '0' && c <= '9') || c == '_') classes[c] = 1;
        }
        for (char c : std::string_view("!$%&*+-/<>=^|~")) classes[static_cast<unsigned char>(c)] = 2;
        return classes;
    }();
    static uint8_t classOf(char c) { return CHARACTER_CLASSES[static_cast<unsigned char>(c)]; }
    static std::size_t runLength(const char* start) {
        uint8_t run = classOf(*start);
        std::size_t n = 0;
        while (run != 0 && classOf(start[n]) == run) ++n;
        return n;
    }

    const char* start_;
};

// A node's list (statements, arguments, ...): its elements live in the node's batch, with
// the nodes, so it has nothing to release, and it takes 16 bytes where a vector with its
// allocator would take 32. Storage left behind when it grows stays unused until the batch is
// cleared. Elements are pointers and plain records.
template <class T>
class BatchArray {
public:
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

    void append(Batch& batch, const T& value) {
        if (size_ == capacity_) grow(batch);
        data_[size_++] = value;
    }

    // Fills an empty list with `count` elements, in storage of exactly their size.
    void assign(Batch& batch, const T* items, std::size_t count) {
        if (count == 0) return;
        data_ = static_cast<T*>(batch.allocate(sizeof(T) * count));
        std::memcpy(data_, items, sizeof(T) * count);
        size_ = capacity_ = static_cast<uint32_t>(count);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* begin() const { return data_; }
    T* end() const { return data_ + size_; }
    T& operator[](std::size_t i) const { return data_[i]; }
    T& at(std::size_t i) const {
        if (i >= size_) throw std::out_of_range("BatchArray::at");
        return data_[i];
    }
    T& back() const { return data_[size_ - 1]; }

private:
    void grow(Batch& batch) {
        uint32_t capacity = capacity_ == 0 ? 2 : 2 * capacity_;
        T* data = static_cast<T*>(batch.allocate(sizeof(T) * capacity));
        if (size_ != 0) std::memcpy(data, data_, sizeof(T) * size_);
        data_ = data;
        capacity_ = capacity;
    }

    T* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
};

// The concrete node classes, one each.
enum class NodeKind : uint8_t {
    Block,
    LocalFunction,
    IfElse,
    WhileLoop,
    ForLoop,
    Return,
    Break,
    Continue,
    Number,
    String,
    Variable,
    FunctionCall,
    UnaryOperator,
    BinaryOperator,
    ArrayConstructor,
    ArrayAccessor,
};

// Nodes own nothing (their lists and texts live in the batch or the source), so they are
// created unlisted through SyntaxTree::create. A node names its class in a kind stored with
// its length rather than through a table pointer: a long script has a node for nearly every
// token, and that word would be a quarter of the tree. Its operations dispatch on the kind
// (NodeOperations) to the class's own.
class AbstractSyntaxTree_Node : public BatchObject {
public:
    // Checks the node's types and emits its code into the generator's current function.
    // Statements ignore `resultType`; an expression writes its type there, or discards its
    // value when it is null.
    void generate(CodeGenerator& generator, TypeCode* resultType);

    NodeKind kind() const { return static_cast<NodeKind>(lengthAndKind_ & KIND_MASK); }
    uint32_t length() const {
        uint32_t stored = lengthAndKind_ >> KIND_BITS;
        return stored != LONG_LENGTH ? stored : longLength();
    }
    SourcePosition position() const { return {pos, length()}; }

    // The node as its concrete class T, or null when it is of another.
    template <class T>
    T* as() {
        return kind() == T::KIND ? static_cast<T*>(this) : nullptr;
    }
    template <class T>
    const T* as() const {
        return kind() == T::KIND ? static_cast<const T*>(this) : nullptr;
    }

    // Storage in `batch` for a node of `size` bytes at `at`, with the room a long length
    // needs in front; inline, since the parser creates a node for nearly every token.
    static void* allocate(Batch& batch, std::size_t size, SourcePosition at) {
        return at.length < LONG_LENGTH ? batch.allocate(size) : allocateWithLongLength(batch, size, at.length);
    }

    uint32_t pos;

protected:
    AbstractSyntaxTree_Node(SourcePosition at, NodeKind kind)
        : pos(at.pos), lengthAndKind_(std::min(at.length, LONG_LENGTH) << KIND_BITS | static_cast<uint32_t>(kind)) {}

private:
    static constexpr uint32_t KIND_BITS = 5;
    static constexpr uint32_t KIND_MASK = (1u << KIND_BITS) - 1;
    static_assert(static_cast<uint32_t>(NodeKind::ArrayAccessor) <= KIND_MASK, "every kind fits its bits");
    // A length that does not fit beside the kind (a token of over a hundred million
    // characters) is stored as this, and whole in the word before the node (allocate).
    static constexpr uint32_t LONG_LENGTH = UINT32_MAX >> KIND_BITS;

    static void* allocateWithLongLength(Batch& batch, std::size_t size, uint32_t length);
    uint32_t longLength() const {
        uint32_t length;
        std::memcpy(&length, reinterpret_cast<const char*>(this) - sizeof length, sizeof length);
        return length;
    }

    uint32_t lengthAndKind_;
};

// A declared variable or argument; its name is the token at `pos` (SyntaxTree::nameAt).
struct VariableDeclaration {
    uint32_t pos = 0;
    uint32_t length = 0;
    TypeCode type = Type::Real;
};

class AbstractSyntaxTree_Node_LocalFunction;

// What a block declares. Most blocks declare nothing, so a block keeps these lists apart and
// holds them only when it has a declaration.
struct BlockDeclarations {
    BatchArray<VariableDeclaration> variables;
    BatchArray<AbstractSyntaxTree_Node_LocalFunction*> functions;
};

class AbstractSyntaxTree_Node_Block : public AbstractSyntaxTree_Node {
public:
    static constexpr NodeKind KIND = NodeKind::Block;

    explicit AbstractSyntaxTree_Node_Block(SourcePosition at) : AbstractSyntaxTree_Node(at, KIND) {}
    void generate(CodeGenerator& generator, TypeCode* resultType);

    const BatchArray<VariableDeclaration>& variables() const { return declarationsOrNone().variables; }
    const BatchArray<AbstractSyntaxTree_Node_LocalFunction*>& functions() const {
        return declarationsOrNone().functions;
    }

    BatchArray<AbstractSyntaxTree_Node*> statements;
    BlockDeclarations* declarations = nullptr;  // null when the block declares nothing

private:
    static constexpr BlockDeclarations NO_DECLARATIONS{};
    const BlockDeclarations& declarationsOrNone() const { return declarations ? *declarations : NO_DECLARATIONS; }
};

class AbstractSyntaxTree_Node_LocalFunction : public AbstractSyntaxTree_Node {
public:
    static constexpr NodeKind KIND = NodeKind::LocalFunction;

    explicit AbstractSyntaxTree_Node_LocalFunction(SourcePosition at) : AbstractSyntaxTree_Node(at, KIND) {}
    void generate(CodeGenerator& generator, TypeCode* resultType);

    NameText name{""};  // empty for the root
    TypeCode returnType = Type::Void;
    BatchArray<VariableDeclaration> arguments;
    AbstractSyntaxTree_Node_Block* body = nullptr;
};

class AbstractSyntaxTree_Node_Expression : public AbstractSyntaxTree_Node {
public:
    AbstractSyntaxTree_Node_Expression(SourcePosition at, NodeKind kind) : AbstractSyntaxTree_Node(at, kind) {}

    // Assignment targets. Only variables and array elements have their own; everything else
    // fails with "Invalid assignment.".
    void prepareAssignment(CodeGenerator& generator);
    void loadForUpdate(CodeGenerator& generator, TypeCode* resultType);
    void store(CodeGenerator& generator, TypeCode valueType, int depth);
};

class AbstractSyntaxTree_Node_IfElse : public AbstractSyntaxTree_Node {
public:
    static constexpr NodeKind KIND = NodeKind::IfElse;

    explicit AbstractSyntaxTree_Node_IfElse(SourcePosition at) : AbstractSyntaxTree_Node(at, KIND) {}
    void generate(CodeGenerator& generator, TypeCode* resultType);

    AbstractSyntaxTree_Node_Expression* condition = nullptr;
    AbstractSyntaxTree_Node_Block* thenBlock = nullptr;
    AbstractSyntaxTree_Node_Block* elseBlock = nullptr;  // null without an else
};

class AbstractSyntaxTree_Node_Break;
class AbstractSyntaxTree_Node_Continue;

// The continue and break statements that leave a loop. Most loops have none, so a loop holds
// these lists only once it has one.
struct LoopExits {
    BatchArray<AbstractSyntaxTree_Node_Continue*> continues;
    BatchArray<AbstractSyntaxTree_Node_Break*> breaks;
};

class AbstractSyntaxTree_Node_Loop : public AbstractSyntaxTree_Node {
public:
    AbstractSyntaxTree_Node_Loop(SourcePosition at, NodeKind kind) : AbstractSyntaxTree_Node(at, kind) {}

    const BatchArray<AbstractSyntaxTree_Node_Continue*>& continues() const { return exitsOrNone().continues; }
    const BatchArray<AbstractSyntaxTree_Node_Break*>& breaks() const { return exitsOrNone().breaks; }
    // The exits' lists, made when the first exit is added.
    LoopExits& exits(Batch& batch);

    AbstractSyntaxTree_Node_Block* body = nullptr;

private:
    static constexpr LoopExits NO_EXITS{};
    const LoopExits& exitsOrNone() const { return exits_ ? *exits_ : NO_EXITS; }

    LoopExits* exits_ = nullptr;
};

class AbstractSyntaxTree_Node_WhileLoop : public AbstractSyntaxTree_Node_Loop {
public:
    static constexpr NodeKind KIND = NodeKind::WhileLoop;

    explicit AbstractSyntaxTree_Node_WhileLoop(SourcePosition at) : AbstractSyntaxTree_Node_Loop(at, KIND) {}
    void generate(CodeGenerator& generator, TypeCode* resultType);

    AbstractSyntaxTree_Node_Expression* condition = nullptr;
};

class AbstractSyntaxTree_Node_ForLoop : public AbstractSyntaxTree_Node_Loop {
public:
    static constexpr NodeKind KIND = NodeKind::ForLoop;

    explicit AbstractSyntaxTree_Node_ForLoop(SourcePosition at) : AbstractSyntaxTree_Node_Loop(at, KIND) {}
    void generate(CodeGenerator& generator, TypeCode* resultType);

    AbstractSyntaxTree_Node_Expression* init = nullptr;
    AbstractSyntaxTree_Node_Expression* condition = nullptr;
    AbstractSyntaxTree_Node_Expression* increment = nullptr;
};

class AbstractSyntaxTree_Node_Return : public AbstractSyntaxTree_Node {
public:
    static constexpr NodeKind KIND = NodeKind::Return;

    explicit AbstractSyntaxTree_Node_Return(SourcePosition at) : AbstractSyntaxTree_Node(at, KIND) {}
    void generate(CodeGenerator& generator, TypeCode* resultType);

    AbstractSyntaxTree_Node_Expression* value = nullptr;
};

class AbstractSyntaxTree_Node_Break : public AbstractSyntaxTree_Node {
public:
    static constexpr NodeKind KIND = NodeKind::Break;

    explicit AbstractSyntaxTree_Node_Break(SourcePosition at) : AbstractSyntaxTree_Node(at, KIND) {}
    void generate(CodeGenerator& generator, TypeCode* resultType);

    int32_t jumpAddress = 0;  // set by generate; the owning loop patches the jump there
};

class AbstractSyntaxTree_Node_Continue : public AbstractSyntaxTree_Node {
public:
    static constexpr NodeKind KIND = NodeKind::Continue;

    explicit AbstractSyntaxTree_Node_Continue(SourcePosition at) : AbstractSyntaxTree_Node(at, KIND) {}
    void generate(CodeGenerator& generator, TypeCode* resultType);

    int32_t jumpAddress = 0;
};

class AbstractSyntaxTree_Node_Number : public AbstractSyntaxTree_Node_Expression {
public:
    static constexpr NodeKind KIND = NodeKind::Number;

    AbstractSyntaxTree_Node_Number(SourcePosition at, double number)
        : AbstractSyntaxTree_Node_Expression(at, KIND), value(number) {}
    void generate(CodeGenerator& generator, TypeCode* resultType);

    double value;
};

class AbstractSyntaxTree_Node_String : public AbstractSyntaxTree_Node_Expression {
public:
    static constexpr NodeKind KIND = NodeKind::String;

    AbstractSyntaxTree_Node_String(SourcePosition at, std::string_view literal, uint32_t characters)
        : AbstractSyntaxTree_Node_Expression(at, KIND), textStart_(literal.data()),
          textBytes_(static_cast<uint32_t>(literal.size())), textCharacters_(characters) {}
    void generate(CodeGenerator& generator, TypeCode* resultType);

    std::string_view text() const { return {textStart_, textBytes_}; }
    uint32_t textCharacters() const { return textCharacters_; }  // as the tokenizer counted them

private:
    // The text's pointer and byte size apart, so that its character count fits beside them
    // in the room of one view.
    const char* textStart_;
    uint32_t textBytes_;
    uint32_t textCharacters_;
};

class AbstractSyntaxTree_Node_Variable : public AbstractSyntaxTree_Node_Expression {
public:
    static constexpr NodeKind KIND = NodeKind::Variable;

    explicit AbstractSyntaxTree_Node_Variable(SourcePosition at) : AbstractSyntaxTree_Node_Expression(at, KIND) {}
    void generate(CodeGenerator& generator, TypeCode* resultType);
    void prepareAssignment(CodeGenerator& generator);
    void loadForUpdate(CodeGenerator& generator, TypeCode* resultType);
    void store(CodeGenerator& generator, TypeCode valueType, int depth);
};

class AbstractSyntaxTree_Node_FunctionCall : public AbstractSyntaxTree_Node_Expression {
public:
    static constexpr NodeKind KIND = NodeKind::FunctionCall;

    explicit AbstractSyntaxTree_Node_FunctionCall(SourcePosition at) : AbstractSyntaxTree_Node_Expression(at, KIND) {}
    void generate(CodeGenerator& generator, TypeCode* resultType);

    BatchArray<AbstractSyntaxTree_Node_Expression*> arguments;
};

class AbstractSyntaxTree_Node_UnaryOperator : public AbstractSyntaxTree_Node_Expression {
public:
    static constexpr NodeKind KIND = NodeKind::UnaryOperator;

    explicit AbstractSyntaxTree_Node_UnaryOperator(SourcePosition at) : AbstractSyntaxTree_Node_Expression(at, KIND) {}
    void generate(CodeGenerator& generator, TypeCode* resultType);

    AbstractSyntaxTree_Node_Expression* operand = nullptr;
};

class AbstractSyntaxTree_Node_BinaryOperator : public AbstractSyntaxTree_Node_Expression {
public:
    static constexpr NodeKind KIND = NodeKind::BinaryOperator;

    explicit AbstractSyntaxTree_Node_BinaryOperator(SourcePosition at) : AbstractSyntaxTree_Node_Expression(at, KIND) {}
    void generate(CodeGenerator& generator, TypeCode* resultType);

    AbstractSyntaxTree_Node_Expression* left = nullptr;
    AbstractSyntaxTree_Node_Expression* right = nullptr;
};

class AbstractSyntaxTree_Node_ArrayConstructor : public AbstractSyntaxTree_Node_Expression {
public:
    static constexpr NodeKind KIND = NodeKind::ArrayConstructor;

    explicit AbstractSyntaxTree_Node_ArrayConstructor(SourcePosition at) : AbstractSyntaxTree_Node_Expression(at, KIND) {}
    void generate(CodeGenerator& generator, TypeCode* resultType);

    BatchArray<AbstractSyntaxTree_Node_Expression*> elements;
    TypeCode elementType = Type::Void;  // only for the typed empty form "[real]"
};

class AbstractSyntaxTree_Node_ArrayAccessor : public AbstractSyntaxTree_Node_Expression {
public:
    static constexpr NodeKind KIND = NodeKind::ArrayAccessor;

    explicit AbstractSyntaxTree_Node_ArrayAccessor(SourcePosition at) : AbstractSyntaxTree_Node_Expression(at, KIND) {}
    void generate(CodeGenerator& generator, TypeCode* resultType);
    void prepareAssignment(CodeGenerator& generator);
    void loadForUpdate(CodeGenerator& generator, TypeCode* resultType);
    void store(CodeGenerator& generator, TypeCode valueType, int depth);

    AbstractSyntaxTree_Node_Expression* array = nullptr;
    AbstractSyntaxTree_Node_Expression* index = nullptr;
};

// The node operations that depend on the class, by kind: a table of one function per class
// in NodeKind order, read as a virtual call reads its table, with the class named once here.
template <class... Nodes>
struct NodeOperations {
    static_assert(sizeof...(Nodes) == static_cast<std::size_t>(NodeKind::ArrayAccessor) + 1);

    using Generate = void (*)(AbstractSyntaxTree_Node&, CodeGenerator&, TypeCode*);

    template <class Node>
    static void generateAs(AbstractSyntaxTree_Node& node, CodeGenerator& generator, TypeCode* resultType) {
        // A class without a generate of its own would come straight back to the table.
        static_assert(!std::is_same_v<decltype(&Node::generate), decltype(&AbstractSyntaxTree_Node::generate)>);
        static_cast<Node&>(node).generate(generator, resultType);
    }

    static constexpr bool inKindOrder() {
        std::size_t index = 0;
        return ((static_cast<std::size_t>(Nodes::KIND) == index++) && ...);
    }
    static_assert(inKindOrder());

    static constexpr std::array<Generate, sizeof...(Nodes)> GENERATE{&generateAs<Nodes>...};
};

using NodeClasses =
    NodeOperations<AbstractSyntaxTree_Node_Block, AbstractSyntaxTree_Node_LocalFunction, AbstractSyntaxTree_Node_IfElse,
                   AbstractSyntaxTree_Node_WhileLoop, AbstractSyntaxTree_Node_ForLoop, AbstractSyntaxTree_Node_Return,
                   AbstractSyntaxTree_Node_Break, AbstractSyntaxTree_Node_Continue, AbstractSyntaxTree_Node_Number,
                   AbstractSyntaxTree_Node_String, AbstractSyntaxTree_Node_Variable, AbstractSyntaxTree_Node_FunctionCall,
                   AbstractSyntaxTree_Node_UnaryOperator, AbstractSyntaxTree_Node_BinaryOperator,
                   AbstractSyntaxTree_Node_ArrayConstructor, AbstractSyntaxTree_Node_ArrayAccessor>;

inline void AbstractSyntaxTree_Node::generate(CodeGenerator& generator, TypeCode* resultType) {
    NodeClasses::GENERATE[static_cast<std::size_t>(kind())](*this, generator, resultType);
}

// Whether code generation gives the tree's storage back as it finishes with it
// (Batch::releaseBefore); NORV_TREE_RELEASE=0 in the environment keeps the whole tree
// until generation ends, for comparisons.
bool earlyTreeReleaseWanted();

// The parse result: the batch that owns every node, and the root function holding the
// top-level code (empty name, return type void, position 0 length 0). Names and literal texts
// view the tokenizer's texts, so the tree is used only while the tokenizer and its source live.
struct SyntaxTree {
    Batch batch;
    AbstractSyntaxTree_Node_LocalFunction* root = nullptr;
    uint32_t functionCount = 0;  // function definitions, the root not counted
    const TokenStarts* tokenStarts = nullptr;  // the tokenizer's, set by the parser
    // The batch before this mark holds nothing of the top-level statements (only functions
    // and the root), so it can go once the functions are generated.
    Batch::Mark statementsStart = Batch::END;
    // Keeps the whole tree until generation ends, for a tree whose parts may not lie in the
    // order they are generated (one read past errors).
    bool keepWhole = false;

    // The name of a variable, call or operator node, or of a declaration: the token where it
    // stands, which nodes do not store.
    NameText nameAt(uint32_t pos) const { return tokenStarts->at(pos); }
    NameText nameOf(const AbstractSyntaxTree_Node& node) const { return nameAt(node.pos); }

    // Creates a node at `at` in this tree's batch.
    template <class Node, class... Args>
    Node* create(SourcePosition at, Args&&... args) {
        static_assert(std::is_base_of_v<AbstractSyntaxTree_Node, Node>);
        return ::new (AbstractSyntaxTree_Node::allocate(batch, sizeof(Node), at)) Node(at, std::forward<Args>(args)...);
    }
};

}  // namespace Norv
