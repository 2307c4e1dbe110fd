#pragma once
// A triple buffer: one writer publishes complete records, one reader takes the
// latest complete record once. Neither side waits, locks or allocates (beyond
// what copying T does), and the reader never sees a record while it is being
// written, however closely two publishes follow each other.
//
//   writer: publication.publish (record);
//   reader: if (publication.take (copy)) { ... new record ... }
//   a reader that starts late (a window opened on a running instance) and needs the current
//   record, new or not: if (publication.takeLatest (copy)) { ... }

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>

template <typename T>
class KVLPublication
{
public:
    KVLPublication() = default;
    KVLPublication (const KVLPublication&) = delete;
    KVLPublication& operator= (const KVLPublication&) = delete;

    // Writer (one thread at a time): writes into its own slot, then exchanges
    // it with the middle slot and marks the middle slot fresh.
    void publish (const T& record)
    {
        slots[writeSlot] = record;
        const uint32_t old = middle.exchange (writeSlot | kFresh, std::memory_order_acq_rel);
        writeSlot = old & kIndexMask;
    }

    // Writer: publishes record by exchanging it with the writer's own slot, so
    // that nothing the slot held is released here: record comes back holding
    // the slot's earlier content (a record the reader handed back), for the
    // caller to release where it chooses.
    void publishExchange (T& record)
    {
        using std::swap;
        swap (slots[writeSlot], record);
        const uint32_t old = middle.exchange (writeSlot | kFresh, std::memory_order_acq_rel);
        writeSlot = old & kIndexMask;
    }

    // Reader (one thread at a time): when a record was published since the
    // last take, copies the latest into out and returns true.
    bool take (T& out)
    {
        if ((middle.load (std::memory_order_acquire) & kFresh) == 0)
            return false;
        const uint32_t old = middle.exchange (readSlot, std::memory_order_acq_rel);
        readSlot = old & kIndexMask;
        readerHolds = true;
        out = slots[readSlot];
        return true;
    }

    // Reader: copies the latest complete record into out, whether or not a reader took it
    // before: a new record as take does, otherwise the one the last take left in the reader's
    // slot (the writer never writes that slot). False only while nothing was ever published.
    // A reader that takes the place of an earlier one (on another thread, after it) starts here.
    bool takeLatest (T& out)
    {
        if (take (out))
            return true;
        if (! readerHolds)
            return false;
        out = slots[readSlot];
        return true;
    }

    // Whether a record is waiting (approximate: the writer may publish meanwhile).
    bool hasNew() const noexcept { return (middle.load (std::memory_order_acquire) & kFresh) != 0; }

private:
    static constexpr uint32_t kFresh = 4u;
    static constexpr uint32_t kIndexMask = 3u;

    std::array<T, 3> slots {};
    uint32_t writeSlot = 0;           // the writer's own
    std::atomic<uint32_t> middle { 1 }; // the slot between them, with the fresh bit
    uint32_t readSlot = 2;            // the reader's own
    bool readerHolds = false;         // the reader's slot holds a published record
};
