// The processor's channel layouts: the layout codes and their JUCE channel
// sets, the default pair, and which input/output pairs the effect takes.
#include "framework/KVLAudioProcessor.h"

#include "product/ProductTables.h"

#include <array>
#include <vector>

namespace juce
{
namespace
{
// Channel types of each layout code (JUCE's AudioChannelSet::ChannelType numbers).
const std::array<std::vector<int>, 25>& layoutCodeChannelTypes()
{
    // Built once, on the first call; later calls return a reference to the same table.
    static const std::array<std::vector<int>, 25> table = [] {
        std::array<std::vector<int>, 25> t;
        const std::vector<int> c51 { 1, 2, 3, 4, 5, 6 };
        const std::vector<int> c60 { 1, 2, 3, 5, 6, 9 };
        const std::vector<int> c70 { 1, 2, 3, 10, 11, 20, 21 };
        const std::vector<int> c70sdds { 1, 2, 3, 5, 6, 7, 8 };
        // base is taken by value, so c51, c70 and the earlier rows keep their contents while a
        // longer copy is returned.
        auto plus = [] (std::vector<int> base, std::initializer_list<int> more) {
            base.insert (base.end(), more);
            return base;
        };
        t[0] = { 3 };
        t[1] = { 1, 2 };
        t[2] = { 1, 2, 3 };
        t[3] = { 1, 2, 3, 9 };
        t[4] = { 1, 2, 5, 6 };
        t[5] = { 1, 2, 3, 5, 6 };
        t[6] = c51;
        t[7] = plus (c51, { 28, 29 });
        t[8] = plus (c51, { 13, 15, 16, 18 });
        t[9] = c60;
        t[10] = plus (c60, { 4 });
        t[11] = c70;
        t[12] = c70sdds;
        t[13] = plus (c70, { 28, 29 });
        t[14] = plus (c70, { 13, 15, 16, 18 });
        // Several rows from here on extend earlier rows, so the order of assignment matters: t[24]
        // builds on t[20], that on t[15] and that on t[14], which gives 7 + 4 + 2 + 1 + 2 = 16
        // channels.
        t[15] = plus (t[14], { 28, 29 });
        t[16] = plus (c70, { 4 });
        t[17] = plus (c70sdds, { 4 });
        t[18] = plus (t[13], { 4 });
        t[19] = plus (t[14], { 4 });
        t[20] = plus (t[15], { 4 });
        t[21] = plus (t[14], { 22, 23 });
        t[22] = plus (t[15], { 22, 23 });
        t[23] = plus (t[19], { 22, 23 });
        t[24] = plus (t[20], { 22, 23 });
        return t;
    }();
    return table;
}

const std::array<AudioChannelSet, 25>& layoutCodeSets()
{
    static const std::array<AudioChannelSet, 25> sets = [] {
        std::array<AudioChannelSet, 25> s;
        for (size_t code = 0; code < s.size(); ++code)
        {
            Array<AudioChannelSet::ChannelType> types;
            for (int t : layoutCodeChannelTypes()[code])
                types.add (static_cast<AudioChannelSet::ChannelType> (t));
            // A channel set records which channels are present, not the order they were added in,
            // so extras may stand at the end of a row.
            s[code] = AudioChannelSet::channelSetWithChannels (types);
        }
        return s;
    }();
    return sets;
}

// Code 0 is the centre channel alone, JUCE's mono, and code 1 is left and right. Stereo to mono is
// refused, and the -1 of an unknown set matches no pair.
bool isSupportedPair (int in, int out) noexcept
{
    return (in == 0 && out == 0) || (in == 0 && out == 1) || (in == 1 && out == 1);
}
} // namespace

std::pair<int, int> KVLAudioProcessor::defaultLayoutCodes()
{
    // Keep these in step with isSupportedPair. The largest channel total wins, the earlier pair on
    // a tie: with 1 and 2 channels for codes 0 and 1 the weights are 2, 3 and 4, so { 1, 1 } is
    // returned.
    const std::pair<int, int> candidates[] = { { 0, 0 }, { 0, 1 }, { 1, 1 } };
    std::pair<int, int> best = candidates[0];
    int bestWeight = -1;
    for (const auto& c : candidates)
    {
        const int weight = kLayoutChannelCounts.at (c.first) + kLayoutChannelCounts.at (c.second);
        if (weight > bestWeight)
        {
            best = c;
            bestWeight = weight;
        }
    }
    return best;
}

// Sets must match exactly: two discrete channels are not code 1, though the count is the same.
// Both a disabled and an unlisted set give -1.
int KVLAudioProcessor::layoutCodeForChannelSet (const AudioChannelSet& set)
{
    if (set.isDisabled())
        return -1;
    const auto& sets = layoutCodeSets();
    for (size_t code = 0; code < sets.size(); ++code)
        if (sets[code] == set)
            return static_cast<int> (code);
    return -1;
}

AudioChannelSet KVLAudioProcessor::channelSetForLayoutCode (int code)
{
    // The -1 from layoutCodeForChannelSet lands here too and becomes the disabled set.
    if (code < 0 || code > 24)
        return AudioChannelSet::disabled();
    return layoutCodeSets()[static_cast<size_t> (code)];
}

bool KVLAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A side without buses counts as disabled and is refused below by its size of 0. Only the main
    // buses decide the answer.
    const AudioChannelSet in = layouts.inputBuses.isEmpty() ? AudioChannelSet::disabled() : layouts.getMainInputChannelSet();
    const AudioChannelSet out = layouts.outputBuses.isEmpty() ? AudioChannelSet::disabled() : layouts.getMainOutputChannelSet();
    if (in.size() < 1 || out.size() < 1)
        return false;
    return isSupportedPair (layoutCodeForChannelSet (in), layoutCodeForChannelSet (out));
}
} // namespace juce
