#pragma once
// Single-producer, single-consumer rings of 100 function slots, of which at
// most 99 hold queued functions (one slot stays empty to tell full from empty).
//
// push() is wait-free: it fails (and drops the function) when the ring is full
// or when the queue requires an attached consumer and none is attached. It
// allocates nothing beyond what copying the std::function allocates, which is
// nothing for callables of up to two pointers.
//
// What a function captured is released off the audio thread: a queue whose
// consumer is the audio thread (ReleaseBy::Producer) leaves each function in
// its slot after running it, and the producer's later push into that slot
// releases it; the other queues (ReleaseBy::Consumer) empty each slot after
// running it, on the consumer's thread.

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

namespace juce
{

// The ring shared by LockFreeFunctionQueue and LockFreeAsyncUpdateQueue.
// Which side of a ring releases a function once it has run.
enum class KVLReleaseBy
{
    Consumer, // the consumer empties the slot after running it
    Producer  // the function stays in its slot until a later push replaces it
};

template <typename Fn>
class KVLFunctionRing
{
public:
    static constexpr int capacity = 100;

    explicit KVLFunctionRing (KVLReleaseBy release = KVLReleaseBy::Consumer)
        : slots (static_cast<size_t> (capacity)), releaseByConsumer (release == KVLReleaseBy::Consumer)
    {
    }

    KVLFunctionRing (const KVLFunctionRing&) = delete;
    KVLFunctionRing& operator= (const KVLFunctionRing&) = delete;

    static constexpr int next (int i) noexcept { return i + 1 == capacity ? 0 : i + 1; }

    // Producer side.
    bool pushToRing (const Fn& fn)
    {
        const int w = writeIndex.load (std::memory_order_relaxed);
        const int n = next (w);
        if (n == readIndex.load (std::memory_order_acquire))
            return false; // full
        slots[static_cast<size_t> (w)] = fn;
        writeIndex.store (n, std::memory_order_release);
        return true;
    }

    // Consumer side: runs every queued function, in order, with the arguments.
    template <typename... Args>
    void drainRing (Args&&... args)
    {
        for (;;)
        {
            const int r = readIndex.load (std::memory_order_relaxed);
            if (r == writeIndex.load (std::memory_order_acquire))
                return;

            struct Advance
            {
                KVLFunctionRing& ring;
                int r;
                ~Advance()
                {
                    if (ring.releaseByConsumer)
                        ring.slots[static_cast<size_t> (r)] = nullptr;
                    ring.readIndex.store (next (r), std::memory_order_release);
                }
            } advance { *this, r };

            auto& slot = slots[static_cast<size_t> (r)];
            if (slot)
                slot (args...);
        }
    }

    // Consumer side: drops every queued function without running it.
    void skipRing()
    {
        for (;;)
        {
            const int r = readIndex.load (std::memory_order_relaxed);
            if (r == writeIndex.load (std::memory_order_acquire))
                return;
            if (releaseByConsumer)
                slots[static_cast<size_t> (r)] = nullptr;
            readIndex.store (next (r), std::memory_order_release);
        }
    }

    // Number of queued functions (approximate while the other side works).
    int size() const noexcept
    {
        const int w = writeIndex.load (std::memory_order_acquire);
        const int r = readIndex.load (std::memory_order_acquire);
        return w >= r ? w - r : w + capacity - r;
    }

    std::chrono::steady_clock::time_point getLastDrainTime() const noexcept
    {
        return std::chrono::steady_clock::time_point (
            std::chrono::steady_clock::duration (lastDrain.load (std::memory_order_relaxed)));
    }

protected:
    void stampDrain() noexcept
    {
        lastDrain.store (std::chrono::steady_clock::now().time_since_epoch().count(),
                         std::memory_order_relaxed);
    }

private:
    std::atomic<int> readIndex { 0 };
    std::atomic<int> writeIndex { 0 };
    std::vector<Fn> slots;
    const bool releaseByConsumer;

protected:
    std::atomic<std::chrono::steady_clock::rep> lastDrain {
        std::chrono::steady_clock::now().time_since_epoch().count()
    };
};

// A ring of std::function<void(T*)>: the consumer runs each queued function
// with a pointer to its own object.
template <typename T>
class LockFreeFunctionQueue : public KVLFunctionRing<std::function<void (T*)>>
{
public:
    using Function = std::function<void (T*)>;

    explicit LockFreeFunctionQueue (bool consumerRequired = false, KVLReleaseBy release = KVLReleaseBy::Consumer)
        : KVLFunctionRing<Function> (release), requiresConsumer (consumerRequired)
    {
    }

    bool push (const Function& fn)
    {
        if (requiresConsumer && ! consumerAttached.load (std::memory_order_acquire))
            return false;
        return this->pushToRing (fn);
    }

    // Consumer: attaches itself (queues that require a consumer), stamps the
    // drain time and runs every queued function with object.
    void drain (T* object)
    {
        if (requiresConsumer && ! consumerAttached.load (std::memory_order_relaxed))
            consumerAttached.store (true, std::memory_order_release);
        this->stampDrain();
        this->drainRing (object);
    }

    // Consumer: drops what was queued without running it (functions queued
    // for an earlier consumer).
    void skipPending() { this->skipRing(); }

    // Consumer goes away: later pushes fail until a consumer drains again.
    void detach() noexcept { consumerAttached.store (false, std::memory_order_release); }

    bool requiresAttachedConsumer() const noexcept { return requiresConsumer; }
    bool isConsumerAttached() const noexcept { return consumerAttached.load (std::memory_order_acquire); }

    // Whether a push would find a consumer (not whether the ring has room).
    bool acceptsPushes() const noexcept { return ! requiresConsumer || isConsumerAttached(); }

private:
    const bool requiresConsumer;
    std::atomic<bool> consumerAttached { false };
};
} // namespace juce
