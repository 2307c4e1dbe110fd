/*
 * Checks how blocks register with a resetter and how a reset travels through them. Each probe
 * writes its name to a shared log when reset, so the log's content gives the exact order of calls.
 * A block that owns inner blocks hands them its child registry instead of the node's, and
 * resetting the block then resets them. Registries are held weakly by blocks, so either side may
 * be destroyed first.
 */
#include "dsp/DVNAudioBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A block that records its resets into a shared log.
class Probe : public DVNAudioBase
{
public:
    // The log is kept by reference and must outlive the probe.
    Probe(const DVNAudioConfig& config, std::string name, std::vector<std::string>& log)
        : DVNAudioBase(config), mName(std::move(name)), mLog(log)
    {
    }
    // Logs before calling the base class, so a block's name comes ahead of anything reset beneath
    // it.
    void reset() override
    {
        mLog.push_back(mName);
        DVNAudioBase::reset();
    }

private:
    std::string mName;
    std::vector<std::string>& mLog;
};

// A block that contains an inner block registered in its child registry.
class Outer : public DVNAudioBase
{
public:
    // The base class is constructed before the members, so the child registry can already be
    // requested when the inner block is built.
    Outer(const DVNAudioConfig& config, std::vector<std::string>& log)
        : DVNAudioBase(config), mLog(log),
          mInner(DVNAudioConfig{config.blockSize, config.sampleRate, getChildRegistry(), 1}, "inner", log)
    {
    }
    // The inner block is reached only through resetChildren; without that call its name would be
    // missing from the log.
    void reset() override
    {
        mLog.push_back("outer");
        resetChildren();
    }

private:
    std::vector<std::string>& mLog;
    Probe mInner;
};

DVNAudioConfig makeConfig(const std::shared_ptr<DVNResetter>& registry)
{
    return DVNAudioConfig{256, 48000.0, registry, 2};
}
} // namespace

TEST(DVNResetter, ResetsInRegistrationOrderAndKeepsOrderAfterRemoval)
{
    auto registry = std::make_shared<DVNResetter>();
    std::vector<std::string> log;
    Probe a(makeConfig(registry), "a", log);
    // Held by pointer so that it can be destroyed in the middle of the test, between two
    // neighbours that stay registered.
    auto b = std::make_unique<Probe>(makeConfig(registry), "b", log);
    Probe c(makeConfig(registry), "c", log);
    ASSERT_EQ(registry->size(), 3u);

    registry->resetAll();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));

    // This is the smart pointer's reset: it destroys the probe, whose destructor takes it out of
    // the registry, and does not call Probe::reset.
    b.reset();
    log.clear();
    registry->resetAll();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(registry->size(), 2u);
}

TEST(DVNResetter, BlockWithoutRegistryRegistersNowhere)
{
    std::vector<std::string> log;
    Probe lone(makeConfig(nullptr), "lone", log);
    // A direct call on the block itself, which works with no registry behind it.
    lone.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"lone"}));
}

TEST(DVNResetter, BlockOutlivingItsRegistryDestroysCleanly)
{
    std::vector<std::string> log;
    auto registry = std::make_shared<DVNResetter>();
    auto block = std::make_unique<Probe>(makeConfig(registry), "x", log);
    // The configs passed to the probe were temporaries and are gone, so this frees the resetter
    // while the block still exists.
    registry.reset(); // the last strong reference
    // Destroys the block, whose destructor has to cope with a registry that no longer exists.
    EXPECT_NO_FATAL_FAILURE(block.reset());
}

TEST(DVNResetter, InnerBlocksAreResetThroughTheChildRegistryDepthFirst)
{
    auto registry = std::make_shared<DVNResetter>();
    std::vector<std::string> log;
    Outer outer(makeConfig(registry), log);
    Probe after(makeConfig(registry), "after", log);
    EXPECT_EQ(registry->size(), 2u); // the inner block is not in the node's registry
    registry->resetAll();
    // The inner block runs inside the outer one's reset, so it comes before the next registered
    // sibling.
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner", "after"}));
}

TEST(DVNResetter, PlainResettableWithoutChildrenDoesNothing)
{
    DVNResettable plain(nullptr);
    EXPECT_FALSE(plain.hasChildRegistry());
    EXPECT_NO_THROW(plain.reset());
}

TEST(DVNAudioBase, CopiesConfiguration)
{
    auto registry = std::make_shared<DVNResetter>();
    DVNAudioConfig config = makeConfig(registry);
    // One reference is the local pointer and the other is the config's copy.
    EXPECT_EQ(registry.use_count(), 2); // a config copy holds a strong reference
    DVNAudioBaseM m(config);
    EXPECT_EQ(m.getBlockSize(), 256u);
    EXPECT_EQ(m.getSampleRate(), 48000.0);
    EXPECT_EQ(m.getNumChannels(), 2u);
    // A strong reference inside the block would make this 3 and would keep the resetter alive for
    // as long as any block exists.
    EXPECT_EQ(registry.use_count(), 2); // blocks hold only weak references
}
