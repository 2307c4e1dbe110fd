#pragma once
// Reset registry and the bases of every stateful DSP block.
//
// A DSP node owns one DVNResetter; each block built for the node registers
// itself on construction (through the registry in its DVNAudioConfig) and
// removes itself on destruction. The node's reset walks the registry in
// registration order. Registration happens only while blocks are built or
// destroyed; resetting allocates nothing and may run on the audio thread.

#include <memory>
#include <vector>

class DVNResettable;

// The registry: non-owning pointers to the registered blocks, in registration
// order. Always held through shared ownership; blocks keep weak references.
class DVNResetter
{
public:
    void add(DVNResettable* item);
    // Removes the first entry equal to item; later entries keep their order.
    void remove(DVNResettable* item);
    // Resets every entry in registration order.
    void resetAll();

    std::size_t size() const { return mItems.size(); }
    DVNResettable* at(std::size_t i) const { return mItems[i]; }

private:
    std::vector<DVNResettable*> mItems;
};

// Block size, sample rate, reset registry and channel count handed to every
// block's constructor. Copying adds a strong reference to the registry.
struct DVNAudioConfig
{
    unsigned int blockSize = 0;
    double sampleRate = 0.0;
    std::shared_ptr<DVNResetter> registry;
    unsigned int numChannels = 0;
};

// Root of every block that can be reset.
class DVNResettable
{
public:
    explicit DVNResettable(const std::shared_ptr<DVNResetter>& registry);
    virtual ~DVNResettable();
    DVNResettable(const DVNResettable&) = delete;
    DVNResettable& operator=(const DVNResettable&) = delete;

    // Base behaviour: resets the blocks of the own child registry, if any.
    virtual void reset();

    // The registry the blocks contained in this one register with; created on
    // first need.
    const std::shared_ptr<DVNResetter>& getChildRegistry();
    bool hasChildRegistry() const { return static_cast<bool>(mChildRegistry); }

protected:
    void resetChildren();

    std::weak_ptr<DVNResetter> mRegistry;
    std::shared_ptr<DVNResetter> mChildRegistry;
};

// Adds block size and sample rate, fixed at construction.
class DVNAudioBase : public DVNResettable
{
public:
    explicit DVNAudioBase(const DVNAudioConfig& config);

    unsigned int getBlockSize() const { return mBlockSizeBase; }
    double getSampleRate() const { return mSampleRateBase; }

protected:
    unsigned int mBlockSizeBase;
    double mSampleRateBase;
};

// Adds the channel count.
class DVNAudioBaseM : public DVNAudioBase
{
public:
    explicit DVNAudioBaseM(const DVNAudioConfig& config);

    unsigned int getNumChannels() const { return mNumChannelsBase; }

protected:
    unsigned int mNumChannelsBase;
};
