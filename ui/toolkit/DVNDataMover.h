#pragma once
// A single-writer, single-reader triple buffer: a component publishes a record on the message
// thread, its painter reads the newest one on the render thread. Neither side waits; a reader
// that falls behind sees only the newest record.

#include <atomic>
#include <cstdint>
#include <utility>

namespace juce
{
template <typename T>
class DVNDataMover
{
public:
    enum class Freshness { none, old, fresh };
    struct ReadResult
    {
        const T* record;
        Freshness freshness;
    };

    DVNDataMover() = default;
    explicit DVNDataMover (const T& initial) : pending (initial) {}
    DVNDataMover (const DVNDataMover&) = delete;
    DVNDataMover& operator= (const DVNDataMover&) = delete;

    // Writer: copies pending into the back slot and swaps it into the middle, marked fresh.
    void publish()
    {
        slots[back] = pending;
        back = middle.exchange (static_cast<uint8_t> (back | kFresh)) & kIndex;
    }

    // Reader. The fresh mark travels with the middle slot itself, so a record is never
    // delivered after a newer one, and the newest one is never mistaken for one already seen.
    ReadResult read()
    {
        if ((middle.load() & kFresh) == 0)
            return { latest.load(), latest.load() != nullptr ? Freshness::old : Freshness::none };
        front = middle.exchange (front) & kIndex;
        T* taken = &slots[front];
        latest.exchange (taken);
        return { taken, Freshness::fresh };
    }

    T pending {};

private:
    static constexpr uint8_t kIndex = 3, kFresh = 4;
    T slots[3] {};
    uint8_t front = 2; // reader's slot
    uint8_t back = 0;  // writer's next slot
    std::atomic<uint8_t> middle { 1 };
    std::atomic<T*> latest { nullptr };
};
} // namespace juce
