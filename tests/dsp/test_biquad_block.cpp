/*
 * Tests the biquad block against independent references: a plain cascade loaded with the same
 * coefficients, a long double direct form, and a second block processed channel by channel.
 * Designs are set with clear followed by addFilter and take effect at the next process call. In
 * plain mode that is immediate; in crossfade mode a design after the first is faded in, and one
 * that arrives during a fade waits. Comparisons are bit exact wherever both sides should run the
 * same arithmetic, so a change in operation order or carried state shows up.
 */
#include "dsp/DVNBiquad.h"
#include "vector/DVNDispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace
{
// At 48 kHz this is 10 ms, so the 150 ms fade spans exactly 15 blocks.
constexpr unsigned int kBlock = 480;

// The registry is declared before the config because members are initialised in declaration order
// and the config copies the pointer.
struct BiquadFixture : ::testing::Test
{
    std::shared_ptr<DVNResetter> registry = std::make_shared<DVNResetter>();
    DVNAudioConfig config{kBlock, 48000.0, registry, 1};

    // Repeatable noise: the same seed gives the same samples, so expected and actual input can be
    // generated apart or copied.
    static std::vector<double> noise(unsigned int n, unsigned int seed)
    {
        std::vector<double> x(n);
        unsigned int s = seed;
        for (auto& v : x)
        {
            // Unsigned overflow wraps by definition, which the generator relies on.
            s = s * 1664525u + 1013904223u;
            // The upper 24 bits give 0 to 16777215; dividing by 8388608 and subtracting 1 maps
            // them to the range from -1 up to just below 1.
            v = static_cast<double>(s >> 8) / 8388608.0 - 1.0;
        }
        return x;
    }

    // The reference: a plain cascade loaded with the block's coefficients.
    static vDVN_biquad::Vectorized<double> referenceFor(const DVNBiquad<double>& b)
    {
        // Built with the block's capacity but starting with cleared delays, so it matches the
        // block only if the block also starts its cascade from silence.
        vDVN_biquad::Vectorized<double> ref(b.getMaxSections());
        // Five values per section: the coefficients are stored already divided by a0.
        std::vector<double> c(b.getCoefficients(), b.getCoefficients() + 5 * b.getNumSections());
        ref.setCoefficients(b.getNumSections(), c.data());
        return ref;
    }
};
} // namespace

TEST_F(BiquadFixture, PlainModeFiltersLikeTheCascadeAndRestartsOnChange)
{
    DVNBiquad<double> block(config, 4, false);
    auto x = noise(kBlock, 1);
    auto y = x;
    block.process(y.data(), kBlock); // no sections: unchanged
    EXPECT_EQ(y, x);

    block.clear();
    block.addFilter(kDVNIIRButterworthLowPass, 1000.0, 0.0, 0.7, 4.0);
    block.addFilter(kDVNIIRPeaking, 3000.0, 6.0, 1.0, 0.0);
    // An order 4 Butterworth takes two second-order sections and the peaking filter one.
    EXPECT_EQ(block.getNumSections(), 3u);
    // Taken once, after the designs are added, and kept over all three blocks, so the test also
    // covers the filter state carried from one process call to the next.
    auto ref = referenceFor(block);
    for (int b = 0; b < 3; ++b)
    {
        auto in = noise(kBlock, 10 + b);
        auto expected = in;
        ref.process(expected.data(), kBlock);
        block.process(in.data(), kBlock);
        for (unsigned int i = 0; i < kBlock; ++i)
            ASSERT_EQ(in[i], expected[i]);
    }

    // A design that does not fit is cut to the capacity.
    block.addFilter(kDVNIIRButterworthLowPass, 500.0, 0.0, 0.7, 6.0);
    // Order 6 needs three sections but only one of the four slots is free, so the count goes from
    // 3 to 4.
    EXPECT_EQ(block.getNumSections(), 4u);
    // Designs beyond any section count are refused rather than overrunning.
    block.clear();
    block.addFilter(kDVNIIRButterworthLowPass, 500.0, 0.0, 0.7, 1.0e6);
    // Unlike the cut above, this design adds nothing at all.
    EXPECT_EQ(block.getNumSections(), 0u);
}

// Independent of the block's own coefficients: the designs' unnormalised
// sections run as direct form I in long double, each divided by its a0.
TEST_F(BiquadFixture, FiltersLikeADirectFormReferenceOfItsDesigns)
{
    DVNBiquad<double> block(config, 4, false);
    block.clear();
    block.addFilter(kDVNIIRButterworthLowPass, 1000.0, 0.0, 0.7, 3.0);
    block.addFilter(kDVNIIRPeaking, 3000.0, 6.0, 1.0, 0.0);
    block.addFilter(kDVNIIRHighShelf, 8000.0, -4.0, 0.7, 0.0);
    // Order 3 needs two sections (one of them first order), plus one each for the peaking and
    // shelf filters.
    ASSERT_EQ(block.getNumSections(), 4u);

    // Room for eight sections of six values. Each design is written after the sections already
    // there, so the offset is 6 times the running count.
    std::vector<double> design(6 * 8, 0.0);
    unsigned int sections = designIIRCascade(design.data(), kDVNIIRButterworthLowPass, false, 48000.0, 1000.0, 0.0, 0.7, 3.0);
    sections += designIIRCascade(design.data() + 6 * sections, kDVNIIRPeaking, false, 48000.0, 3000.0, 6.0, 1.0, 0.0);
    sections += designIIRCascade(design.data() + 6 * sections, kDVNIIRHighShelf, false, 48000.0, 8000.0, -4.0, 0.7, 0.0);
    ASSERT_EQ(sections, 4u);
    bool unnormalised = false;
    for (unsigned int s = 0; s < sections; ++s)
        unnormalised = unnormalised || design[6 * s + 3] != 1.0;
    // If each a0 were 1, a block that skipped the division by a0 would pass as well.
    ASSERT_TRUE(unnormalised); // the case that matters

    struct State
    {
        long double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    // Lives outside the block loop so that the reference keeps its history over all four blocks.
    std::vector<State> state(sections);
    for (int b = 0; b < 4; ++b)
    {
        auto in = noise(kBlock, 30 + b);
        std::vector<double> expected(kBlock);
        for (unsigned int i = 0; i < kBlock; ++i)
        {
            long double v = in[i];
            for (unsigned int s = 0; s < sections; ++s)
            {
                const double* d = design.data() + 6 * s;
                State& st = state[s];
                // A section is laid out as b0, b1, b2, a0, a1, a2, so d[3] is the divisor for the
                // whole sum.
                const long double y = (d[0] * v + d[1] * st.x1 + d[2] * st.x2 - d[4] * st.y1 - d[5] * st.y2) / d[3];
                // The older history value is overwritten first; swapping the two lines would lose
                // it. The same holds for y below.
                st.x2 = st.x1;
                st.x1 = v;
                st.y2 = st.y1;
                st.y1 = y;
                // The output of one section is the input of the next.
                v = y;
            }
            expected[i] = static_cast<double>(v);
        }
        // Compared with a tolerance rather than bit for bit, because the two sides use different
        // precision and a different structure and so round differently.
        block.process(in.data(), kBlock);
        for (unsigned int i = 0; i < kBlock; ++i)
            ASSERT_NEAR(in[i], expected[i], 1e-9) << b << " " << i;
    }
}

TEST_F(BiquadFixture, CrossfadeFirstDesignAtOnceThenFadesOver150ms)
{
    // The last constructor argument selects crossfade mode.
    DVNBiquad<double> block(config, 2, true);
    block.clear();
    block.addFilter(kDVNIIRLowPass2, 500.0, 0.0, 0.7, 0.0);
    auto ref = referenceFor(block);
    auto in = noise(kBlock, 3);
    auto expected = in;
    ref.process(expected.data(), kBlock);
    block.process(in.data(), kBlock);
    for (unsigned int i = 0; i < kBlock; ++i)
        ASSERT_EQ(in[i], expected[i]);
    // There is nothing to fade from yet, so the first design is loaded directly and matches the
    // plain cascade from its first sample.
    EXPECT_FALSE(block.isCrossfading());

    // Second design: a crossfade of 7200 samples (15 blocks of 480).
    block.clear();
    block.addFilter(kDVNIIRHighPass2, 5000.0, 0.0, 0.7, 0.0);
    unsigned int blocks = 0;
    // The fade begins with the first process call. Fifteen calls use up 15 * 480 = 7200 samples,
    // and the sixteenth finds the ramp finished and ends the fade, hence the count of 16.
    do
    {
        auto z = noise(kBlock, 100 + blocks);
        block.process(z.data(), kBlock);
        ++blocks;
        if (blocks == 1)
        {
            // A third design during the fade waits.
            block.clear();
            // Queued after one block of the fade. It must neither restart nor lengthen the running
            // fade, or the block count below would differ.
            block.addFilter(kDVNIIRNotch, 2000.0, 0.0, 2.0, 0.0);
        }
        // Keeps the loop finite if the fade were never to end.
        ASSERT_LT(blocks, 40u);
    } while (block.isCrossfading());
    EXPECT_EQ(blocks, 16u); // 15 blocks of ramp, the fade stops in the 16th
    EXPECT_TRUE(block.isChanged()); // the third design is still pending

    // The waiting design is picked up only by the next process call after the fade, which clears
    // the pending flag as it starts a new fade.
    auto z = noise(kBlock, 999);
    block.process(z.data(), kBlock);
    EXPECT_TRUE(block.isCrossfading()); // now it starts
    EXPECT_FALSE(block.isChanged());
}

TEST_F(BiquadFixture, CrossfadeContinuesTheNewCascadeSeamlessly)
{
    DVNBiquad<double> block(config, 2, true);
    block.clear();
    block.addFilter(kDVNIIRLowPass2, 500.0, 0.0, 0.7, 0.0);
    // Puts the first design into use; otherwise the second would load at once and there would be
    // no fade to test.
    auto warm = noise(kBlock, 5);
    block.process(warm.data(), kBlock);

    block.clear();
    block.addFilter(kDVNIIRLowPass2, 8000.0, 0.0, 0.7, 0.0);
    // The coefficients can be read as soon as addFilter returns, before any process call has taken
    // them over.
    vDVN_biquad::Vectorized<double> ref = referenceFor(block); // the new cascade from silence
    for (unsigned int b = 0; b < 20; ++b)
    {
        auto in = noise(kBlock, 200 + b);
        auto expected = in;
        ref.process(expected.data(), kBlock);
        block.process(in.data(), kBlock);
        // The fade ends in the sixteenth call, index 15, so index 16 is the first block wholly
        // past it. Exact equality there shows that the new cascade was fed the raw input during
        // the whole fade and was not cleared at its end.
        if (b >= 16) // after the fade only the new cascade is heard, state carried over
        {
            for (unsigned int i = 0; i < kBlock; ++i)
            {
                ASSERT_EQ(in[i], expected[i]) << b << " " << i;
            }
        }
    }
}

TEST_F(BiquadFixture, ResetMakesThePendingDesignImmediate)
{
    DVNBiquad<double> block(config, 2, true);
    block.clear();
    block.addFilter(kDVNIIRLowPass2, 500.0, 0.0, 0.7, 0.0);
    auto a = noise(kBlock, 1);
    block.process(a.data(), kBlock);

    // After this the block behaves as if new: the next design replaces the old one without a fade
    // and starts from silence, which is why a fresh reference matches.
    registry->resetAll(); // resets the inner fade through the block's child registry
    block.clear();
    block.addFilter(kDVNIIRLowPass2, 3000.0, 0.0, 0.7, 0.0);
    auto ref = referenceFor(block);
    auto in = noise(kBlock, 2);
    auto expected = in;
    ref.process(expected.data(), kBlock);
    block.process(in.data(), kBlock);
    EXPECT_FALSE(block.isCrossfading());
    for (unsigned int i = 0; i < kBlock; ++i)
        ASSERT_EQ(in[i], expected[i]);

    // With nothing pending at the process after a reset, later designs crossfade.
    block.reset();
    // This call uses up the effect of the reset with the existing design, so the design added
    // afterwards is faded in.
    auto b = noise(kBlock, 3);
    block.process(b.data(), kBlock);
    block.clear();
    block.addFilter(kDVNIIRLowPass2, 6000.0, 0.0, 0.7, 0.0);
    // The buffer already holds filtered noise; that does not matter here because only the fade
    // flag is checked.
    block.process(b.data(), kBlock);
    EXPECT_TRUE(block.isCrossfading());
}

TEST_F(BiquadFixture, CopyCoefficientsFromAnotherBlock)
{
    DVNBiquad<double> a(config, 3, false), b(config, 3, false);
    a.clear();
    a.addFilter(kDVNIIRButterworthHighPass, 200.0, 0.0, 0.7, 3.0);
    // Block b never receives a design of its own, so both its section count (order 3 gives two)
    // and its output depend on the copy.
    b.copyCoefficientsFrom(a);
    EXPECT_EQ(b.getNumSections(), 2u);
    auto x = noise(kBlock, 4), y = x;
    a.process(x.data(), kBlock);
    b.process(y.data(), kBlock);
    EXPECT_EQ(x, y);
}

// Several channels through processChannels give bit for bit what each
// channel's own process gives, whether neighbours share coefficients (two
// lanes) or not, in plain and crossfade mode, with designs changing on every
// channel together or on one channel alone, odd lengths and lengths beyond
// the block size; the cascade states end up the same too. Every kernel class
// the processor runs is checked (the two-lane loop follows the class's order).
TEST_F(BiquadFixture, ProcessChannelsMatchesProcessPerChannel)
{
    // The kernel choice is shared by the whole process. Restoring it in a destructor also covers
    // the early return of a failed ASSERT, which would otherwise leave later tests on the wrong
    // kernel.
    struct RestoreKernel
    {
        ~RestoreKernel() { vDVN_wrapperReset(); }
    } restore;
    for (const auto& kernel : std::vector<std::pair<int, bool>>{{5, false}, {7, false}, {7, true}, {8, true}, {9, true}})
    {
        // Kernels that cannot be selected on this machine are skipped.
        if (!vDVN_vSSETestInit(kernel.first, kernel.second))
            continue;
        SCOPED_TRACE(::testing::Message() << "kernel level " << kernel.first);
        struct Design
        {
            unsigned int type;
            double frequency, gainDb, q, order;
        };
        // Section counts 1, 2, 3 (two designs), 4, 8 (the generic loop).
        const std::vector<std::vector<Design>> designs = {
            {{kDVNIIRLowShelf, 1000.0, -29.0, 0.2, 2}},
            {{kDVNIIRButterworthHighPass, 18.0, 0.0, 0.0, 4}},
            {{kDVNIIRLowShelf, 220.0, 17.0, 0.7, 2}, {kDVNIIRButterworthLowPass, 5000.0, 0.0, 0.0, 4}},
            {{kDVNIIRPeaking, 3000.0, 6.0, 1.0, 2}, {kDVNIIRButterworthLowPass, 9000.0, 0.0, 0.0, 6}},
            {{kDVNIIRButterworthLowPass, 2000.0, 0.0, 0.0, 16}},
        };
        // Cycled by block number. The last entry, 485, exceeds the configured block size by five
        // samples.
        const unsigned int lengths[] = {kBlock, 1, 37, 256, kBlock + 5};
        for (bool crossfade : {false, true})
            for (unsigned int numChannels : {1u, 2u, 3u, 4u})
            {
                SCOPED_TRACE(::testing::Message() << "crossfade " << crossfade << ", channels " << numChannels);
                // Two sets of blocks with identical histories: one goes through processChannels
                // and the other through a process call per channel.
                std::vector<std::unique_ptr<DVNBiquad<double>>> together, alone;
                std::vector<DVNBiquad<double>*> pointers;
                for (unsigned int c = 0; c < numChannels; ++c)
                {
                    together.push_back(std::make_unique<DVNBiquad<double>>(config, 10, crossfade));
                    alone.push_back(std::make_unique<DVNBiquad<double>>(config, 10, crossfade));
                    pointers.push_back(together.back().get());
                }
                // Gives the same designs to both blocks of a channel, so any difference in output
                // comes from the way they are processed.
                auto load = [&](unsigned int c, const std::vector<Design>& set) {
                    for (auto* b : {together[c].get(), alone[c].get()})
                    {
                        b->clear();
                        for (const Design& d : set)
                            b->addFilter(d.type, d.frequency, d.gainDb, d.q, d.order);
                    }
                };
                std::vector<std::vector<double>> a(numChannels), b(numChannels);
                std::vector<double*> buffers(numChannels);
                // Sixty blocks make five rounds of twelve, one for each design set.
                for (unsigned int block = 0; block < 60; ++block)
                {
                    if (block % 12 == 0) // every channel changes together
                        for (unsigned int c = 0; c < numChannels; ++c)
                            load(c, designs[(block / 12) % designs.size()]);
                    // Block 4 puts set 2 on the last channel while the others keep set 0, so
                    // neighbours stop sharing coefficients until block 12. In crossfade mode
                    // blocks 4 to 11 hold about 2200 samples, far fewer than the 7200 of a fade,
                    // so the common change at block 12 reaches that channel in mid-fade while the
                    // others are only starting theirs.
                    if (block % 12 == 4) // one channel alone
                        load(numChannels - 1, designs[(block / 12 + 2) % designs.size()]);
                    const unsigned int n = lengths[block % 5];
                    for (unsigned int c = 0; c < numChannels; ++c)
                    {
                        // The seed differs per channel, so a mix-up of channels or lanes would
                        // change the output.
                        a[c] = noise(n, 100 * block + c);
                        b[c] = a[c];
                        buffers[c] = a[c].data();
                    }
                    DVNBiquad<double>::processChannels(pointers.data(), buffers.data(), numChannels, n);
                    for (unsigned int c = 0; c < numChannels; ++c)
                        alone[c]->process(b[c].data(), n);
                    for (unsigned int c = 0; c < numChannels; ++c)
                    {
                        // Compares bytes, which is stricter than ==: 0.0 and -0.0 would count as
                        // different. For the overlong length only the first 480 samples are
                        // compared.
                        ASSERT_EQ(0, std::memcmp(a[c].data(), b[c].data(), sizeof(double) * std::min(n, kBlock)))
                            << "block " << block << ", channel " << c;
                        ASSERT_EQ(together[c]->isCrossfading(), alone[c]->isCrossfading());
                        // Twenty values are two delays for each of the ten sections of capacity.
                        // Comparing them catches a state that has drifted before it becomes
                        // audible in a later block.
                        std::vector<double> da(20), db(20);
                        together[c]->getCurrent().getDelays(da.data());
                        alone[c]->getCurrent().getDelays(db.data());
                        ASSERT_EQ(0, std::memcmp(da.data(), db.data(), sizeof(double) * da.size()));
                    }
                }
            }
    }
}
