#pragma once
// The storage under the keyed lists and day tallies: nodes that never move once added,
// found through a flat open-addressing array of their hashes. A lookup probes a few
// adjacent slots and compares full hashes before it touches a node, where a linked-bucket
// map divides by a prime and chases two or three pointers per lookup; nodes live in chunks
// that double in size, so adding one allocates only when a chunk is full.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace kovra {

template <typename Node>
class HashedStore {
 public:
  HashedStore() = default;
  HashedStore(const HashedStore& other) {
    const std::vector<std::uint32_t> tags = other.TagsInOrder();
    for (std::size_t i = 0; i < other.size_; ++i) AddTagged(tags[i], other.At(i));
  }
  HashedStore(HashedStore&& other) noexcept { Swap(other); }
  HashedStore& operator=(HashedStore other) noexcept {
    Swap(other);
    return *this;
  }
  ~HashedStore() { Clear(); }

  // What a slot keeps of a hash: the high bits of a multiplicative mix, from which the
  // first slot to probe is taken, so that hashes which differ only in their high bits still
  // spread over a small table. Stores that hash their keys alike give a key the same tag.
  static std::uint32_t Tag(std::size_t hash) {
    return static_cast<std::uint32_t>((std::uint64_t(hash) * 0x9e3779b97f4a7c15ull) >> 32);
  }

  // The node stored under the hash for which same(node) holds, or nullptr.
  template <typename Same>
  Node* Find(std::size_t hash, Same&& same) const {
    return FindTagged(Tag(hash), same);
  }
  template <typename Same>
  Node* FindTagged(std::uint32_t tag, Same&& same) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Home(tag);; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.index == kEmpty) return nullptr;
      if (slot.tag == tag) {
        Node& node = At(slot.index);
        if (same(node)) return &node;
      }
    }
  }

  // Adds the node made of the arguments under the hash; the caller knows that no equal node
  // is stored. Nothing changes when an allocation or the node's constructor throws.
  template <typename... A>
  Node& Add(std::size_t hash, A&&... args) {
    return AddTagged(Tag(hash), std::forward<A>(args)...);
  }
  template <typename... A>
  Node& AddTagged(std::uint32_t tag, A&&... args) {
    if ((size_ + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? kFirstSlots : slots_.size() * 2);
    if (size_ == capacity_) {
      const std::size_t count = kFirstChunk << chunks_.size();
      chunks_.reserve(chunks_.size() + 1);
      chunks_.push_back(std::allocator<Node>().allocate(count));
      capacity_ += count;
    }
    Node* node = ::new (static_cast<void*>(Address(size_))) Node(std::forward<A>(args)...);
    Place(tag, static_cast<std::uint32_t>(size_));
    ++size_;
    return *node;
  }

  // Makes room for n nodes without growing the index.
  void Reserve(std::size_t n) {
    std::size_t wanted = kFirstSlots;
    while (wanted < n * 2) wanted *= 2;
    if (wanted > slots_.size()) Rehash(wanted);
  }

  // Removes the node, moving the nodes after it: pointers into the store do not survive.
  void Erase(const Node* node) {
    const std::vector<std::uint32_t> tags = TagsInOrder();
    HashedStore kept;
    for (std::size_t i = 0; i < size_; ++i) {
      if (&At(i) != node) kept.AddTagged(tags[i], std::move(At(i)));
    }
    Swap(kept);
  }

  // Destroys every node and releases all memory.
  void Clear() noexcept {
    for (std::size_t i = 0; i < size_; ++i) std::destroy_at(&At(i));
    for (std::size_t c = 0; c < chunks_.size(); ++c) std::allocator<Node>().deallocate(chunks_[c], kFirstChunk << c);
    chunks_.clear();
    chunks_.shrink_to_fit();
    std::vector<Slot>().swap(slots_);
    size_ = 0;
    capacity_ = 0;
  }

  // Frees the index and keeps the nodes, for a store that is only walked and emptied from
  // now on: Find finds nothing, and nothing is added until Clear().
  void ReleaseIndex() noexcept { std::vector<Slot>().swap(slots_); }

  std::size_t Size() const { return size_; }

  // The tag each node was added under, in the order they were added: another store takes
  // the nodes in with AddTagged without hashing their keys again.
  std::vector<std::uint32_t> TagsInOrder() const {
    std::vector<std::uint32_t> tags(size_);
    for (const Slot& slot : slots_)
      if (slot.index != kEmpty) tags[slot.index] = slot.tag;
    return tags;
  }

  // Walks the nodes in the order they were added.
  template <typename Store, typename Value>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Node;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;

    Iterator() = default;
    Iterator(Store* store, std::size_t index) : store_(store), index_(index) {}
    Value& operator*() const { return store_->At(index_); }
    Value* operator->() const { return &store_->At(index_); }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    Store* store_ = nullptr;
    std::size_t index_ = 0;
  };
  using iterator = Iterator<HashedStore, Node>;
  using const_iterator = Iterator<const HashedStore, const Node>;

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, size_); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }

 private:
  // Eight bytes: a probe reads twice the slots of a cache line that a full hash would.
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t index = kEmpty;
  };
  static constexpr std::uint32_t kEmpty = UINT32_MAX;
  static constexpr std::size_t kFirstSlots = 8;
  static constexpr std::size_t kFirstChunk = 4;  // chunk c holds kFirstChunk << c nodes

  // Chunk c starts at node kFirstChunk * (2^c - 1).
  Node* Address(std::size_t index) const {
    const std::size_t chunk = std::bit_width(index / kFirstChunk + 1) - 1;
    return chunks_[chunk] + (index - kFirstChunk * ((std::size_t{1} << chunk) - 1));
  }
  Node& At(std::size_t index) const { return *Address(index); }

  // The first slot to probe: the tag's high bits.
  std::size_t Home(std::uint32_t tag) const { return static_cast<std::size_t>(tag) >> shift_; }

  void Place(std::uint32_t tag, std::uint32_t index) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = Home(tag);
    while (slots_[i].index != kEmpty) i = (i + 1) & mask;
    slots_[i] = Slot{tag, index};
  }

  void Rehash(std::size_t slotCount) {
    // Nodes are numbered in 32 bits, so the slots never need more than a tag's bits.
    if (slotCount > (std::size_t{1} << 32)) throw std::bad_alloc();
    std::vector<Slot> old(slotCount);
    old.swap(slots_);
    shift_ = 32 - std::countr_zero(slotCount);
    for (const Slot& slot : old)
      if (slot.index != kEmpty) Place(slot.tag, slot.index);
  }

  void Swap(HashedStore& other) noexcept {
    chunks_.swap(other.chunks_);
    slots_.swap(other.slots_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(shift_, other.shift_);
  }

  std::vector<Node*> chunks_;
  std::vector<Slot> slots_;  // a power of two in size, at most half full
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  int shift_ = 32;
};

}  // namespace kovra
