/*
 * Holds phrase chains that wait to be spoken, in a fixed pool of items linked as a circle. A new
 * chain is first written to a single staging item; the next step commits it to the pool, ages the
 * waiting items, sorts them by priority and age, and marks the first one whose delay has run out
 * as current. The caller reads the current item and then releases it. Lower priority numbers are
 * more important throughout.
 */
#include "game/audio_control/voice_queue.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/audio_control/phrase_table.h"
#include "game/audio_control/sound_facade.h"

namespace game {

namespace {

GuestRef<VoiceQueue> Queue(uint32_t queue) { return GuestRef<VoiceQueue>(queue); }
GuestRef<VoiceQueueItem> Item(uint32_t item) { return GuestRef<VoiceQueueItem>(item); }
uint32_t ItemAddress(uint32_t queue, int32_t i) {
  return queue + uint32_t(offsetof(VoiceQueue, items)) + uint32_t(i) * sizeof(VoiceQueueItem);
}
// The priority is the first byte of the event row read as signed, so 0xFF counts as -1 and ranks
// ahead of 0. A chain without entries or without a row has priority 0.
int32_t PriorityOf(const VoiceQueueItem& item) {
  return item.count != 0 && item.entries[0].eventRow != 0 ? int32_t(int8_t(Load<uint8_t>(item.entries[0].eventRow))) : 0;
}
// A lone item points at itself, so two zero links mean that the item is free.
bool Linked(const VoiceQueueItem& item) { return item.previous != 0 || item.next != 0; }

// The linked items from the head, in list order.
std::vector<uint32_t> ListItems(uint32_t queue) {
  std::vector<uint32_t> out;
  const VoiceQueue& q = *Queue(queue);
  uint32_t at = q.head;
  // The circle has no end marker, so the linked count stops the walk. Returning copied addresses
  // lets callers unlink items while they go through the result.
  for (int32_t n = 0; n < q.linked && at != 0; ++n) {
    out.push_back(at);
    at = Item(at)->next;
  }
  return out;
}

// Links the items as a circle in the given order.
void LinkInOrder(uint32_t queue, const std::vector<uint32_t>& items) {
  VoiceQueue& q = *Queue(queue);
  const std::size_t n = items.size();
  for (std::size_t i = 0; i < n; ++i) {
    Item(items[i])->next = items[(i + 1) % n];
    // Adding n - 1 instead of subtracting 1 keeps the unsigned index from wrapping: with three
    // items, item 0 gets (0 + 3 - 1) % 3 = 2 as its previous. A single item is linked to itself.
    Item(items[i])->previous = items[(i + n - 1) % n];
  }
  q.linked = int32_t(n);
  q.head = n != 0 ? items[0] : 0;
}

}  // namespace

void ConstructVoiceQueue(uint32_t queue) {
  std::memset(GuestToHost(queue), 0, sizeof(VoiceQueue));
  VoiceQueue& q = *Queue(queue);
  q.capacity = kVoiceQueueItems;
  q.head = ItemAddress(queue, 0);
}

int32_t SetVoiceQueueCapacity(uint32_t queue, int32_t capacity) {
  const int16_t n = int16_t(capacity);
  if (n < 0 || n > kVoiceQueueItems) return -1;
  Queue(queue)->capacity = n;
  return 0;
}

// There is one staging item, so a second chain in the same step competes with the first. With
// priority 3 staged, a 5 is refused, a 2 replaces it, and another 3 replaces it on an even random
// number. Lifetime and delay come from the first phrase and apply to the whole chain.
int32_t StageVoicePhrases(uint32_t queue, uint32_t records, uint32_t clips, int32_t count, uint32_t event_row,
                          int32_t extra) {
  if (count <= 0) return -1;
  VoiceQueueItem& staged = Queue(queue)->staging;
  const int32_t priority = int8_t(Load<uint8_t>(event_row));
  if (staged.count != 0) {
    const int32_t held = PriorityOf(staged);
    if (held < priority) return -1;
    if (held == priority && (GetRandom() & 1) != 0) return -1;
  }
  // This comes after the refusals above, so a chain that was turned away leaves the queue
  // untouched. Items of equal priority are dropped as well.
  if ((Load<uint8_t>(event_row + 1) & kVoiceEventDropsLessImportant) != 0) DropQueuedPhrases(queue, priority);
  const int32_t n = std::min(count, kVoiceChainEntries);
  const uint32_t first = Load<uint32_t>(records);
  staged.lifetimeMs = GuestRef<PhraseRecord>(first)->lifetimeMs;
  staged.delayMs = GuestRef<PhraseRecord>(first)->delayMs;
  staged.count = uint16_t(n);
  for (int32_t k = 0; k < n; ++k) {
    VoiceQueueEntry& e = staged.entries[k];
    for (uint32_t c = 0; c < 4; ++c) e.clips[c] = Load<uint16_t>(clips + 8 * uint32_t(k) + 2 * c);
    e.record = Load<uint32_t>(records + 4 * uint32_t(k));
    e.eventRow = event_row;
    e.extra = extra;
  }
  return 0;
}

int32_t DropQueuedPhrases(uint32_t queue, int32_t priority) {
  VoiceQueue& q = *Queue(queue);
  if (q.linked == 0) return -1;
  // Goes through the pool rather than the links, because unlinking changes the links during the
  // loop.
  for (int32_t i = 0; i < q.capacity; ++i) {
    const uint32_t item = ItemAddress(queue, i);
    if (Linked(*Item(item)) && PriorityOf(*Item(item)) >= priority) UnlinkVoiceQueueItem(queue, item);
  }
  return 0;
}

int32_t UnlinkVoiceQueueItem(uint32_t queue, uint32_t item) {
  if (item == 0 || !Linked(*Item(item))) return -1;
  VoiceQueue& q = *Queue(queue);
  VoiceQueueItem& it = *Item(item);
  q.linked = q.linked - 1;
  // The head has to move on before the item's links are cleared below. When the last item goes,
  // its next link is itself, hence the explicit 0.
  if (q.head == item) q.head = q.linked == 0 ? 0u : uint32_t(it.next);
  Item(it.previous)->next = it.next;
  Item(it.next)->previous = it.previous;
  it.previous = 0;
  it.next = 0;
  if (q.current == item) q.current = 0;
  return 0;
}

int32_t HasStagedPhrases(uint32_t queue) { return Queue(queue)->staging.count != 0 ? 1 : 0; }

uint32_t GetCurrentVoiceItem(uint32_t queue) { return Queue(queue)->current; }

int32_t GetCurrentItemEntryCount(uint32_t queue) {
  const uint32_t item = Queue(queue)->current;
  return item != 0 ? int32_t(Item(item)->count) : -1;
}

uint32_t GetCurrentItemRecord(uint32_t queue, int32_t j) {
  const uint32_t item = Queue(queue)->current;
  if (item == 0 || j < 0 || j >= int32_t(Item(item)->count)) return 0;
  return Item(item)->entries[j].record;
}

int32_t GetItemEntryCount(uint32_t queue, int32_t i) {
  const VoiceQueue& q = *Queue(queue);
  if (q.linked == 0 || i < 0 || i >= q.capacity) return -1;
  uint32_t at = q.head;
  // The walk follows the circle, so an index at or past the linked count comes round again: with
  // two items linked, index 2 reads the head.
  for (int32_t n = 0; n < i; ++n) at = Item(at)->next;
  return Item(at)->count;
}

uint32_t GetItemRecord(uint32_t queue, int32_t i, int32_t j) {
  if (GetItemEntryCount(queue, i) <= j || j < 0) return 0;
  uint32_t at = Queue(queue)->head;
  for (int32_t n = 0; n < i; ++n) at = Item(at)->next;
  return Item(at)->entries[j].record;
}

void ClearVoiceQueue(uint32_t queue) {
  VoiceQueue& q = *Queue(queue);
  // Zero links are enough to free an item; its entries stay as they were until a commit overwrites
  // them. The capacity is kept.
  for (VoiceQueueItem& item : q.items) {
    item.previous = 0;
    item.next = 0;
    item.lifetimeMs = 0;
    item.delayMs = 0;
  }
  q.linked = 0;
  q.sequence = 0;
  q.head = 0;
  q.current = 0;
  q.staging.count = 0;
}

void CommitStagedPhrases(uint32_t queue) {
  VoiceQueue& q = *Queue(queue);
  if (q.staging.count == 0) return;
  const int32_t priority = PriorityOf(q.staging);
  const int32_t capacity = std::min<int32_t>(q.capacity, kVoiceQueueItems);
  uint32_t slot = 0;
  if (q.linked < capacity) {
    for (int32_t i = 0; i < capacity && slot == 0; ++i) {
      if (!Linked(*Item(ItemAddress(queue, i)))) slot = ItemAddress(queue, i);
    }
    if (slot != 0) {
      VoiceQueueItem& item = *Item(slot);
      if (q.linked == 0 || q.head == 0) {
        item.previous = slot;
        item.next = slot;
        q.head = slot;
      } else {
        // Linked in before the head: at the list's tail.
        const uint32_t head = q.head;
        const uint32_t tail = Item(head)->previous;
        item.next = head;
        item.previous = tail;
        Item(tail)->next = slot;
        Item(head)->previous = slot;
      }
      q.linked = q.linked + 1;
    }
  } else {
    // Full: the least important item that is less important than the new
    // chain (the first in pool order on ties) is overwritten in place; when
    // none is, the new chain is dropped.
    int32_t worst = priority;
    for (int32_t i = 0; i < capacity; ++i) {
      const uint32_t at = ItemAddress(queue, i);
      if (!Linked(*Item(at))) continue;
      if (const int32_t p = PriorityOf(*Item(at)); p > worst) {
        worst = p;
        slot = at;
      }
    }
  }
  if (slot != 0) {
    // The chain's bytes, keeping the item's own links.
    std::memcpy(GuestToHost(slot), &q.staging, offsetof(VoiceQueueItem, sequence));
    // The sequence number records arrival order and breaks priority ties in the sort. An
    // overwritten item gets a new number too, so it ranks as the newest of its priority.
    q.sequence = q.sequence + 1;
    Item(slot)->sequence = q.sequence;
  }
  q.staging.count = 0;
}

void AgeVoiceQueue(uint32_t queue) {
  for (uint32_t at : ListItems(queue)) {
    VoiceQueueItem& item = *Item(at);
    if (item.lifetimeMs > 0) item.lifetimeMs = item.lifetimeMs - kVoiceQueueFrameMs;
    if (item.delayMs > 0) item.delayMs = item.delayMs - kVoiceQueueFrameMs;
    const uint32_t first = item.entries[0].record;
    // Whether an item can expire is read from the phrase record, because the item's own countdown
    // also reaches zero. A record lifetime of 0 means that the item waits without limit.
    const bool expires = first != 0 && GuestRef<PhraseRecord>(first)->lifetimeMs != 0;
    if (expires && item.lifetimeMs <= 0) UnlinkVoiceQueueItem(queue, at);
  }
}

void SortVoiceQueue(uint32_t queue) {
  std::vector<uint32_t> items = ListItems(queue);
  std::stable_sort(items.begin(), items.end(), [](uint32_t a, uint32_t b) {
    const int32_t pa = PriorityOf(*Item(a)), pb = PriorityOf(*Item(b));
    // The smaller number comes first, then the earlier arrival.
    if (pa != pb) return pa < pb;
    return Item(a)->sequence < Item(b)->sequence;
  });
  LinkInOrder(queue, items);
}

void SelectNextVoiceItem(uint32_t queue) {
  for (uint32_t at : ListItems(queue)) {
    if (Item(at)->delayMs <= 0) {
      Queue(queue)->current = at;
      return;
    }
  }
}

void ReleaseCurrentVoiceItem(uint32_t queue) {
  const uint32_t item = Queue(queue)->current;
  if (item != 0) UnlinkVoiceQueueItem(queue, item);
  Queue(queue)->current = 0;
}

// Current is cleared first because the selection leaves it alone when no item is ready. Committing
// comes before ageing and sorting so that a new chain can be selected in the same step. A pause
// stops the countdowns, while committing, sorting and selecting go on.
void StepVoiceQueue(uint32_t queue, int32_t paused) {
  Queue(queue)->current = 0;
  CommitStagedPhrases(queue);
  Queue(queue)->staging.count = 0;
  if (paused == 0) AgeVoiceQueue(queue);
  SortVoiceQueue(queue);
  SelectNextVoiceItem(queue);
}

}  // namespace game
