/*
 * Keeps points in circular doubly linked lists with a sentinel head node, with members allocated
 * through the host heap. Each member is tied to a list in two ways: ring is the list it is spliced
 * into and whose count it adds to, and head is the list a caller means when passing that member.
 * Moving and appending may change ring while head stays. A list must be set up with InitPointList
 * before members are added, and a detached member links to itself. Sorting reorders members by key
 * through QuickSortFloatKeys on parallel arrays.
 */
#include "nets/point_lists.h"

#include <cstdint>
#include <utility>

#include "host/host_memory.h"

namespace {

// The head a caller means by a node: the node itself for a head, else the
// head it names.
PointNode* ListHead(const PointNode* node) {
  return node->isHead ? const_cast<PointNode*>(node) : node->head;
}

void* AllocFromHeap(int64_t bytes) { return AllocBuffer(bytes, nullptr, nullptr); }

// FreeBuffer receives the address of the local parameter, so the caller's own pointer keeps its
// value.
void FreeToHeap(void* pointer) { FreeBuffer(&pointer, nullptr, nullptr); }

// Resets the graph links, flags, key and aux-plane flag; list links, index, id, position and the
// planes are left for the caller to set.
void ClearNodeLinksAndMarks(PointNode* node) {
  node->references = 0;
  node->parentA = node->parentB = nullptr;
  node->edgeFirst = node->edgeLast = 0;
  node->dead = node->processed = node->merged = 0;
  node->key = 0;
  node->hasAuxPlane = 0;
  for (PointNode*& n : node->neighbours) n = nullptr;
  for (PointNode*& g : node->grandparents) g = nullptr;
}

// A node that is not in a list points to itself; for a head, this also means the list is empty.
bool IsLinked(const PointNode* node) { return node->next != node; }

// Links an unlinked member right after `after`, in after's list.
void Splice(PointNode* node, PointNode* after) {
  // The count goes to the list that after belongs to: after itself when it is a head, else its
  // ring. node must be unlinked, because its old neighbours are not updated.
  PointNode* ring = after->isHead ? after : after->ring;
  node->previous = after;
  node->next = after->next;
  after->next->previous = node;
  after->next = node;
  node->ring = ring;
  if (ring != nullptr) ++ring->count;
}

}  // namespace

// Makes an empty list: the head links to, names and rings itself, and its index and id take the
// head marker values.
void InitPointList(PointNode* head) {
  ClearNodeLinksAndMarks(head);
  head->isHead = 1;
  head->next = head->previous = head->head = head;
  head->savedNext = head->savedPrevious = head;
  head->ring = head;
  head->count = 0;
  head->index = kPointHeadIndex;
  head->id = kPointHeadId;
}

// Allocates a zeroed node and links it right after node, taking node's head; returns nullptr for a
// null node or a failed allocation, leaving the list as it was.
PointNode* InsertPointNodeAfter(PointNode* node) {
  if (node == nullptr) return nullptr;
  auto* fresh = static_cast<PointNode*>(AllocFromHeap(sizeof(PointNode)));
  if (fresh == nullptr) return nullptr;
  *fresh = PointNode{};
  ClearNodeLinksAndMarks(fresh);
  fresh->index = kNewPointNodeIndex;
  fresh->isHead = 0;
  fresh->next = fresh->previous = fresh;
  fresh->savedNext = fresh->savedPrevious = fresh;
  fresh->head = ListHead(node);
  Splice(fresh, node);
  return fresh;
}

// Moves an existing member to just after `after`. It leaves its old list first, so that list's
// count drops. Heads, null arguments and linking a node after itself are ignored.
void LinkPointNodeAfter(PointNode* node, PointNode* after) {
  if (node == nullptr || after == nullptr || node == after || node->isHead) return;
  DetachPointNode(node);
  node->head = ListHead(after);
  Splice(node, after);
}

// The node's memory and head field stay as they are, so it can be linked again; heads and unlinked
// nodes are ignored.
void DetachPointNode(PointNode* node) {
  if (node == nullptr || node->isHead || !IsLinked(node)) return;
  node->previous->next = node->next;
  node->next->previous = node->previous;
  if (node->ring != nullptr) --node->ring->count;
  node->next = node->previous = node;
  node->ring = nullptr;
}

void UnlinkPointNode(PointNode* node) {
  // A head belongs to its caller, who may still hold members through it.
  if (node == nullptr || node->isHead) return;
  DetachPointNode(node);
  FreeToHeap(node);
}

void MovePointNodeToFront(PointNode* node) {
  if (node == nullptr || node->isHead) return;
  // A detached node has no ring, so it goes to the front of the list named by its head.
  PointNode* ring = node->ring != nullptr ? node->ring : node->head;
  DetachPointNode(node);
  Splice(node, ring);
}

// Moves a member to the front of the list's ring. With adopt, the member also takes that list as
// its head; otherwise a caller passing the member still reaches its old list.
void MovePointNode(PointNode* node, PointNode* list, bool adopt) {
  if (node == nullptr || list == nullptr || node->isHead) return;
  PointNode* target = list->isHead ? list : list->ring;
  if (target == nullptr || node->ring == target) return;
  DetachPointNode(node);
  Splice(node, target);
  if (adopt) node->head = target;
}

// Moves every member of source's list to the end of target's list in one splice, relabelling each
// member's ring, and its head too with rehead. Source is left empty with count 0; passing the same
// list or an empty source does nothing.
void AppendPointList(PointNode* source, PointNode* target, bool rehead) {
  if (source == nullptr || target == nullptr) return;
  PointNode* s = ListHead(source);
  PointNode* t = ListHead(target);
  if (s == t || !IsLinked(s)) return;
  for (PointNode* n = s->next; n != s; n = n->next) {
    n->ring = t;
    if (rehead) n->head = t;
  }
  PointNode* first = s->next;
  PointNode* last = s->previous;
  t->previous->next = first;
  first->previous = t->previous;
  last->next = t;
  t->previous = last;
  t->count += s->count;
  s->next = s->previous = s;
  s->count = 0;
}

// Each copy is inserted right after the head, so copies come before target's existing members and
// in reverse order of source. Only position, index, key and plane data are copied, and
// grandparents point at the same nodes as the source's. A failed allocation returns false, with
// the copies made so far left in place.
bool CopyPointList(const PointNode* source, PointNode* target) {
  if (source == nullptr || target == nullptr) return false;
  const PointNode* s = ListHead(source);
  PointNode* t = ListHead(target);
  for (const PointNode* n = s->next; n != s; n = n->next) {
    PointNode* copy = InsertPointNodeAfter(t);
    if (copy == nullptr) return false;
    copy->position = n->position;
    copy->index = n->index;
    copy->key = n->key;
    copy->hasAuxPlane = n->hasAuxPlane;
    copy->plane = n->plane;
    copy->auxPlane = n->auxPlane;
    for (int32_t i = 0; i < 4; ++i) copy->grandparents[i] = n->grandparents[i];
  }
  return true;
}

bool IsPointListEmpty(const PointNode* node) { return ListHead(node)->next->isHead != 0; }

PointNode* FirstPointNode(const PointNode* node) { return ListHead(node)->next; }

// Steps over the head, so a walk wraps round the members endlessly: with one member it returns
// that member, and on an empty list it returns the head itself.
PointNode* NextPointNode(const PointNode* node) {
  PointNode* n = node->next;
  return n->isHead ? n->next : n;
}

PointNode* PreviousPointNode(const PointNode* node) {
  PointNode* n = node->previous;
  return n->isHead ? n->previous : n;
}

int32_t PointListCount(const PointNode* node) { return ListHead(node)->count; }

void MarkPointNodeDead(PointNode* node) { node->dead = 1; }

bool IsPointNodeDead(const PointNode* node) { return node->dead != 0; }

// Linear search that stops at the first head it meets; nullptr when no member has the id.
PointNode* FindPointNodeById(const PointNode* list, int32_t id) {
  const PointNode* h = ListHead(list);
  for (PointNode* n = h->next; !n->isHead; n = n->next) {
    if (n->id == id) return n;
  }
  return nullptr;
}

// The do-while saves the head's links as well as each member's.
void SnapshotPointLinks(PointNode* list) {
  PointNode* h = ListHead(list);
  PointNode* n = h;
  do {
    n->savedNext = n->next;
    n->savedPrevious = n->previous;
    n = n->next;
  } while (n != h);
}

// Orders members by ascending key. Keys and node pointers go into parallel heap arrays and are
// sorted together; then each node, in sorted order, is moved to the tail, which leaves the list in
// that order. Returns false with the list untouched when either array cannot be allocated. Equal
// keys may change order.
bool SortPointList(PointNode* list) {
  PointNode* h = ListHead(list);
  int32_t count = 0;
  for (PointNode* n = h->next; n != h; n = n->next) ++count;
  if (count == 0) return true;
  auto* keys = static_cast<float*>(AllocFromHeap(int64_t(count) * int64_t(sizeof(float))));
  auto* nodes = static_cast<uint64_t*>(AllocFromHeap(int64_t(count) * int64_t(sizeof(uint64_t))));
  if (keys == nullptr || nodes == nullptr) {
    if (keys != nullptr) FreeToHeap(keys);
    if (nodes != nullptr) FreeToHeap(nodes);
    return false;
  }
  h->id = kPointHeadId;
  int32_t i = 0;
  for (PointNode* n = h->next; n != h; n = n->next, ++i) {
    keys[i] = n->key;
    nodes[i] = uint64_t(reinterpret_cast<uintptr_t>(n));
  }
  QuickSortFloatKeys(keys, nodes, 0, count - 1);
  for (i = 0; i < count; ++i) {
    auto* n = reinterpret_cast<PointNode*>(uintptr_t(nodes[i]));
    DetachPointNode(n);
    Splice(n, h->previous);
  }
  FreeToHeap(keys);
  FreeToHeap(nodes);
  return true;
}

// Frees every member; the head stays behind as an empty list.
void FreePointList(PointNode* list) {
  PointNode* h = ListHead(list);
  while (h->next != h) UnlinkPointNode(h->next);
}

// Sorts keys[first..last] ascending in place, swapping payload in step. The middle element is the
// pivot and is parked at last during the partition. For keys 3, 1, 2, pivot 1 moves to the end, i
// stops at 0 while j runs past it, store = 0, and the swap gives 1, 2, 3; the loop then checks 2,
// 3 as a pair.
void QuickSortFloatKeys(float* keys, uint64_t* payload, int32_t first, int32_t last) {
  while (first < last) {
    // Two keys are settled by a single compare.
    if (last - first == 1) {
      if (keys[last] < keys[first]) {
        std::swap(keys[first], keys[last]);
        std::swap(payload[first], payload[last]);
      }
      return;
    }
    const int32_t middle = first + (last - first) / 2;
    std::swap(keys[middle], keys[last]);
    std::swap(payload[middle], payload[last]);
    const float pivot = keys[last];
    // Keys not above the pivot go left, keys not below it right; equal keys
    // stop both scans, so a run of equal keys splits in the middle.
    int32_t i = first;
    int32_t j = last - 1;
    for (;;) {
      while (i <= j && keys[i] < pivot) ++i;
      while (j >= i && keys[j] > pivot) --j;
      if (i >= j) break;
      std::swap(keys[i], keys[j]);
      std::swap(payload[i], payload[j]);
      ++i;
      --j;
    }
    const int32_t store = i;
    std::swap(keys[store], keys[last]);
    std::swap(payload[store], payload[last]);
    // The smaller part by recursion and the larger by iteration keeps the
    // recursion depth logarithmic whatever the keys.
    if (store - first < last - store) {
      QuickSortFloatKeys(keys, payload, first, store - 1);
      first = store + 1;
    } else {
      QuickSortFloatKeys(keys, payload, store + 1, last);
      last = store - 1;
    }
  }
}
