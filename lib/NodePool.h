// The pool that holds the nodes of a Dictionary's tree.
#ifndef GRILEX_NODE_POOL_H_
#define GRILEX_NODE_POOL_H_

#include <cstddef>

#include "grilex/Dictionary.h"

// Hands out nodes from large zeroed blocks that it owns and releases them
// all at once, so that neither building nor releasing a tree calls the
// global allocator once per node.
class Dictionary::NodePool {
 public:
  NodePool() = default;
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;
  ~NodePool() { Release(); }

  // A new node, empty or a copy of `source`. Throws std::bad_alloc when
  // memory runs out, leaving the pool as it was.
  Node* Make();
  Node* Make(const Node& source);
  // Makes room for `nodes` more nodes in one block, so that the next
  // `nodes` calls of Make allocate nothing. Throws std::bad_alloc.
  void Reserve(std::size_t nodes);
  // The number of nodes made since the last release.
  std::size_t Count() const { return count; }
  // Makes this pool, which must be empty, hold a copy of every node of
  // `other` in one block, with each pointer between them pointing at the
  // matching copy; returns the copy of `node`, one of them. Throws
  // std::bad_alloc, leaving this pool empty.
  Node* CopyOf(const NodePool& other, const Node* node);
  // Releases every node made, all at once.
  void Release() noexcept;
  void Swap(NodePool& other) noexcept;

 private:
  struct Block;
  // Room for one node, never handed out before and still all zero bytes.
  void* take();
  void grow(std::size_t nodes);
  void writeAhead() noexcept;

  Block* blocks = nullptr;
  Node* next = nullptr;
  Node* end = nullptr;
  // The current block's pages before this have been written to.
  char* written = nullptr;
  std::size_t count = 0;
};

#endif  // GRILEX_NODE_POOL_H_
