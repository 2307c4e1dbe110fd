/*
 * Keeps the list of resettable blocks in step with their lifetimes: the base constructor adds each
 * block, the base destructor removes it, and a reset passes down through child registries.
 */
#include "dsp/DVNAudioBase.h"

#include <algorithm>

void DVNResetter::add(DVNResettable* item)
{
    mItems.push_back(item);
}

void DVNResetter::remove(DVNResettable* item)
{
    auto it = std::find(mItems.begin(), mItems.end(), item);
    if (it != mItems.end())
        mItems.erase(it);
}

void DVNResetter::resetAll()
{
    // Index loop: a reset must not add or remove entries, but be robust anyway.
    for (std::size_t i = 0; i < mItems.size(); ++i)
        mItems[i]->reset();
}

// Stores this before the derived constructors have run, so resetAll must not run while a block is
// being built.
DVNResettable::DVNResettable(const std::shared_ptr<DVNResetter>& registry)
    : mRegistry(registry)
{
    if (registry)
        registry->add(this);
}

DVNResettable::~DVNResettable()
{
    // The weak reference lets a block outlive its registry; removal is then skipped.
    if (auto registry = mRegistry.lock())
        registry->remove(this);
}

void DVNResettable::reset()
{
    resetChildren();
}

void DVNResettable::resetChildren()
{
    if (mChildRegistry)
        mChildRegistry->resetAll();
}

const std::shared_ptr<DVNResetter>& DVNResettable::getChildRegistry()
{
    if (!mChildRegistry)
        mChildRegistry = std::make_shared<DVNResetter>();
    return mChildRegistry;
}

DVNAudioBase::DVNAudioBase(const DVNAudioConfig& config)
    : DVNResettable(config.registry), mBlockSizeBase(config.blockSize), mSampleRateBase(config.sampleRate)
{
}

DVNAudioBaseM::DVNAudioBaseM(const DVNAudioConfig& config)
    : DVNAudioBase(config), mNumChannelsBase(config.numChannels)
{
}
