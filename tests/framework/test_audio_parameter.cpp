/*
 * Checks the parameters of a test processor from the host's side and from the plug-in's side.
 * Tests push normalised values in through setValue() and read back the plain value, the snapped
 * value, the change reported by pollChange() and the calls counted by a listener. The link tests
 * join parameters by hand: they set the kinds and listeners, call registerLinks(), and then move a
 * gate, source or driver to see what the target does.
 */
#include "FrameworkTestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using juce::KVLAudioParameter;
using lumeris::test::FrameworkTestProcessor;
using lumeris::test::ParameterEvents;

// GoogleTest builds a new fixture, and so a new processor, for each test: links, exclusions and
// disabled flags set in one test do not reach the next.
class AudioParameter : public ::testing::Test
{
protected:
    FrameworkTestProcessor processor;
    KVLAudioParameter& p (int i) { return processor.parameter (i); }
};

TEST_F (AudioParameter, IdentifiersNamesStepsAndKinds)
{
    const auto& list = processor.getParameters();
    // Asserted, not just expected, because the loop below indexes the list up to 28.
    ASSERT_EQ (list.size(), 29);
    for (int i = 0; i < 29; ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (list[i]);
        ASSERT_NE (withId, nullptr);
        // The ID is the index in decimal, "0" to "28".
        EXPECT_EQ (withId->paramID, juce::String (i));
        EXPECT_EQ (withId->getName (100), juce::String::fromUTF8 (kParamSpecs[static_cast<size_t> (i)].name));
        EXPECT_EQ (withId->getVersionHint(), i >= 27 ? 199680 : 197889);
    }
    // Speed runs from 0.1 to 20 in steps of 0.01: 19.9 / 0.01 = 1990 intervals, so 1991 values.
    EXPECT_EQ (p (2).getNumSteps(), 1991);
    EXPECT_EQ (p (3).getNumSteps(), 16);
    EXPECT_EQ (p (0).getNumSteps(), 2);
    EXPECT_TRUE (p (0).isDiscrete());
    EXPECT_FALSE (p (2).isDiscrete());
    EXPECT_TRUE (p (2).isAutomatable());
    EXPECT_FALSE (p (2).isMetaParameter());
    // Valid indices end at 28; the constructor throws for the first one past them.
    EXPECT_THROW (KVLAudioParameter (29), std::out_of_range);
}

// Curves and snapping, by index: plain value -> normalised, and back.
struct CurveCase
{
    int index;
    float normalised;
    float plain; // paramValueFrom0to1 (index, normalised)
};

TEST_F (AudioParameter, SetValueStoresTheSnappedPlainValueOfTheCurve)
{
    // Speed is a straight line, 0.1 + 19.9 n, so n = 0.02261 gives 0.55. Amount is 100 n before
    // snapping: 7.34 becomes 7.3, while 12.6 becomes 13 because the step widens at 10.
    const CurveCase cases[] = {
        { 4, 0.5f, 120.0f },      // BPM: (-240 n - 60) / (n - 2)
        { 2, 0.0f, 0.1f },        // Speed minimum
        { 2, 1.5f, 20.0f },       // beyond 1: clamped
        { 2, 0.0226130653f, 0.55f },
        { 6, 0.0734f, 7.3f },     // Amount below 10: tenths
        { 6, 0.126f, 13.0f },     // from 10 up: whole numbers
        { 19, 0.0f, -96.0f },
        { 19, 0.75f, -6.0f },
        { 25, 0.5f, 100.0f },     // Wet Delay: 500 n ^ log2 5 = 500 / 5 at n = 1/2
        { 25, 0.25f, 20.0f },     // 500 / 25
        { 25, 0.75f, 256.0f },    // 500 x 0.75 ^ log2 5 = 256.3..., whole milliseconds
        { 21, 4.0f / 7.0f, 4.0f },
        { 14, 20.5f / 36.0f, -3.5f },
        { 27, 32.5f / 60.0f, 2.5f },
    };
    for (const auto& c : cases)
    {
        p (c.index).setValue (c.normalised);
        EXPECT_FLOAT_EQ (p (c.index).getPlainValue(), c.plain) << "index " << c.index << " at " << c.normalised;
    }
    // BPM 0.5 gives back 0.5.
    EXPECT_FLOAT_EQ (p (4).getValue(), 0.5f);
}

TEST_F (AudioParameter, SnapParamValueSteps)
{
    EXPECT_FLOAT_EQ (juce::snapParamValue (6, 7.34f), 7.3f);
    EXPECT_FLOAT_EQ (juce::snapParamValue (6, 12.6f), 13.0f);
    EXPECT_FLOAT_EQ (juce::snapParamValue (2, 0.554f), 0.55f);
    EXPECT_FLOAT_EQ (juce::snapParamValue (4, 120.04f), 120.0f);
    // Snapping also clamps: a value below the range comes back as the minimum.
    EXPECT_FLOAT_EQ (juce::snapParamValue (19, -200.0f), -96.0f);
    EXPECT_FLOAT_EQ (juce::paramValueFrom0to1 (2, 0.0f), 0.1f);
}

TEST_F (AudioParameter, NaNFromTheHostDoesNotMoveTheParameter)
{
    p (6).setValue (0.5f);
    // NaN fails ordinary comparisons, so a clamp made of them may let it through. The earlier 50
    // has to survive.
    p (6).setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (p (6).getPlainValue(), 50.0f);
}

TEST_F (AudioParameter, DisabledParameterIgnoresValues)
{
    float current = 0.0f, previous = 0.0f;
    // Takes up a change that may be pending from construction, so that the poll below can report
    // nothing but the ignored value.
    p (16).pollChange (current, previous); // clear
    p (16).enabled = false;
    const float before = p (16).getValue();
    p (16).setValue (0.5f);
    EXPECT_EQ (p (16).getValue(), before);
    EXPECT_FALSE (p (16).pollChange (current, previous));
    EXPECT_EQ (p (16).getSnappedValue(), 0.0f);
    p (16).enabled = true;
    // Either flag blocks setValue() by itself: enabled was tested above, and here enabledByLink is
    // the one that is off.
    p (16).enabledByLink = false;
    p (16).setValue (0.5f);
    EXPECT_EQ (p (16).getValue(), before);
}

TEST_F (AudioParameter, DefaultValueIsNormalisedAndClamped)
{
    EXPECT_FLOAT_EQ (p (19).getDefaultValue(), 0.75f); // -6 dB
    // 150 on a range up to 100 would be 1.5 normalised; the default is held at 1, and the negative
    // one below at 0.
    p (6).setDefaultPlainValue (150.0f);
    EXPECT_EQ (p (6).getDefaultValue(), 1.0f);
    p (6).setDefaultPlainValue (-3.0f);
    EXPECT_EQ (p (6).getDefaultValue(), 0.0f);
    // Nothing has set these two, so they show the plain values a new parameter starts with.
    EXPECT_FLOAT_EQ (p (2).getPlainValue(), 0.55f);
    EXPECT_FLOAT_EQ (p (4).getPlainValue(), 120.0f);
}

TEST_F (AudioParameter, PollChangeReportsTheValueBeforeTheLatestChange)
{
    float current = -1.0f, previous = -1.0f;
    p (6).pollChange (current, previous);
    p (6).setValue (0.2f);
    p (6).setValue (0.4f);
    // Two changes came since the last poll. The previous value is the 0.2 that the last change
    // replaced, not the value at that poll.
    ASSERT_TRUE (p (6).pollChange (current, previous));
    EXPECT_FLOAT_EQ (current, 0.4f);
    EXPECT_FLOAT_EQ (previous, 0.2f);
    // A successful poll uses up the change, so a second one finds nothing.
    EXPECT_FALSE (p (6).pollChange (current, previous));
    EXPECT_EQ (p (6).getUIValue(), p (6).getValue());
}

TEST_F (AudioParameter, SnappedCacheFollowsTheValue)
{
    p (2).setValue (0.5f);
    // 0.1 + 19.9 x 0.5 = 10.05. This read comes before the next change, so a cached result that
    // was not renewed would show up below.
    EXPECT_FLOAT_EQ (p (2).getSnappedValue(), 10.05f);
    p (2).setValue (1.0f);
    EXPECT_FLOAT_EQ (p (2).getSnappedValue(), 20.0f);
    EXPECT_FLOAT_EQ (p (2).getSnappedValue(), 20.0f);
}

// Gestures are counted per kind, but the host sees one begin when the first starts and one end
// when the last is over.
TEST_F (AudioParameter, OverlappingGesturesGiveTheHostOneGesture)
{
    ParameterEvents events;
    p (6).addListener (&events);
    p (6).beginGesture (KVLAudioParameter::Mouse);
    p (6).beginGesture (KVLAudioParameter::Keyboard);
    EXPECT_EQ (events.gestureBegins, 1);
    EXPECT_EQ (p (6).getGestureCount (KVLAudioParameter::Mouse), 1);
    EXPECT_EQ (p (6).getGestureCount (KVLAudioParameter::Keyboard), 1);
    EXPECT_EQ (p (6).getGestureCount (KVLAudioParameter::Programmatic), 0);
    // A kind that does not exist counts as zero and must not read outside the counters.
    EXPECT_EQ (p (6).getGestureCount (7), 0);
    p (6).endGesture (KVLAudioParameter::Mouse);
    EXPECT_EQ (events.gestureEnds, 0);
    p (6).endGesture (KVLAudioParameter::Keyboard);
    EXPECT_EQ (events.gestureEnds, 1);
    // An end without a begin does nothing.
    p (6).endGesture (KVLAudioParameter::Programmatic);
    EXPECT_EQ (events.gestureEnds, 1);
    EXPECT_EQ (p (6).getGestureCount (KVLAudioParameter::Programmatic), 0);
    {
        KVLAudioParameter::ScopedGesture gesture (p (6), KVLAudioParameter::Programmatic);
        EXPECT_EQ (events.gestureBegins, 2);
    }
    EXPECT_EQ (events.gestureEnds, 2);
    // The listener is a local that dies before the fixture's processor, so it has to be taken off
    // first.
    p (6).removeListener (&events);
}

TEST_F (AudioParameter, ValuesAllowedByRangeAndExclusions)
{
    EXPECT_TRUE (p (21).isValueAllowed (4.0f));
    EXPECT_FALSE (p (21).isValueAllowed (8.0f));
    EXPECT_FALSE (p (2).isValueAllowed (0.0f)); // below Speed's minimum
    p (21).setExcludedValues ({ 4.0f });
    EXPECT_FALSE (p (21).isValueAllowed (4.0f));
    EXPECT_TRUE (p (21).isValueAllowed (3.0f));
    // A new list replaces the old one, so an empty list allows 4 again.
    p (21).setExcludedValues ({});
    EXPECT_TRUE (p (21).isValueAllowed (4.0f));
    p (6).setExcludedValues ({ 0.0f });
    EXPECT_FALSE (p (6).isValueAllowed (-0.0f)); // +0 and -0 are the same
}

TEST_F (AudioParameter, ConvertPlainValueForms)
{
    EXPECT_FLOAT_EQ (p (6).convertPlainValue (KVLAudioParameter::Snapped, 7.34f), 7.3f);
    EXPECT_FLOAT_EQ (p (6).convertPlainValue (KVLAudioParameter::Plain, 7.34f), 7.34f);
    EXPECT_FLOAT_EQ (p (6).convertPlainValue (KVLAudioParameter::Normalised, 150.0f), 1.5f); // not clamped
    // A form that is not known falls back to the normalised one: 50 / 100 = 0.5.
    EXPECT_FLOAT_EQ (p (6).convertPlainValue (7, 50.0f), 0.5f);
}

// Links: the product defines none; the mechanism is checked with hand-made links.
TEST_F (AudioParameter, GateAndSourceLinks)
{
    // Parameter 1 is the gate, 2... use 8 (source) driving 9 (target) while gate 10 is on.
    auto& source = p (8);
    auto& gate = p (10);
    auto& target = p (9);
    source.linkKind = KVLMetaParameter::LinkSource;
    gate.linkKind = KVLMetaParameter::LinkGate;
    source.listeners[9] = &target;
    gate.listeners[9] = &target;
    source.registerLinks();
    gate.registerLinks();
    // registerLinks() enters the caller in the target's drivers, here once for the source and once
    // for the gate.
    ASSERT_EQ (target.drivers.size(), 2u);
    EXPECT_TRUE (source.isMetaParameter());

    gate.setValue (0.0f); // gate off (unchanged snapshot: 1 -> 0 changes)
    source.setValue (0.3f);
    EXPECT_FLOAT_EQ (target.getPlainValue(), 100.0f); // gate off: source does not drive
    // Opening the gate makes the target take the source's present value at once, 0.3 or 30, though
    // the source does not move now.
    gate.setValue (1.0f);
    EXPECT_FLOAT_EQ (target.getPlainValue(), 30.0f);
    EXPECT_FALSE (target.enabledByLink.load());
    source.setValue (0.6f);
    EXPECT_FLOAT_EQ (target.getPlainValue(), 60.0f);
    // Closing the gate hands the target back: it can be set again and keeps the last driven value,
    // 60.
    gate.setValue (0.0f);
    EXPECT_TRUE (target.enabledByLink.load());
    EXPECT_FLOAT_EQ (target.getPlainValue(), 60.0f);
}

// While the gate is on, the target follows the mirrored source silently and refuses other values;
// the host hears of the result once, on release.
TEST_F (AudioParameter, InvertedGatedTargetAndTheHostNotificationOnRelease)
{
    auto& source = p (8);
    auto& gate = p (10);
    auto& target = p (9);
    target.inverted = true;
    source.linkKind = KVLMetaParameter::LinkSource;
    gate.linkKind = KVLMetaParameter::LinkGate;
    source.listeners[9] = &target;
    gate.listeners[9] = &target;
    source.registerLinks();
    gate.registerLinks();
    gate.setValue (0.0f);
    source.setValue (0.3f);

    ParameterEvents events;
    // Added after the set-up, so the counts below start from the gate's opening.
    target.addListener (&events);
    gate.setValue (1.0f);
    EXPECT_FLOAT_EQ (target.getPlainValue(), 70.0f); // 1 - 0.3
    EXPECT_EQ (events.valueChanges, 0);               // taken without host notification
    EXPECT_EQ (events.gestureBegins, 0);
    target.setValue (0.1f);                            // held by the gate: ignored
    EXPECT_FLOAT_EQ (target.getPlainValue(), 70.0f);

    gate.setValue (1.0f); // no change of the gate: nothing happens
    EXPECT_EQ (events.valueChanges, 0);
    gate.setValue (0.0f); // released: the host learns the mirrored value
    EXPECT_EQ (events.valueChanges, 1);
    EXPECT_FLOAT_EQ (events.lastValue, 0.7f);
    EXPECT_TRUE (target.enabledByLink.load());
    EXPECT_FLOAT_EQ (target.getPlainValue(), 70.0f);
    target.removeListener (&events);
}

// Keeps the last pair and a call count and leaves the target alone, so a target that stays put
// shows that the parameter did not apply the driver's value itself.
struct RecordingLinkHandler : KVLLinkHandler
{
    void resolveLink (KVLMetaParameter& t, KVLMetaParameter& d) override
    {
        target = &t;
        driver = &d;
        ++calls;
    }
    KVLMetaParameter* target = nullptr;
    KVLMetaParameter* driver = nullptr;
    int calls = 0;
};

TEST_F (AudioParameter, ResolvedLinksGoToTheHandlerWhileItLives)
{
    auto& driver = p (11);
    auto& target = p (12);
    driver.linkKind = KVLMetaParameter::LinkResolved;
    driver.listeners[12] = &target;
    driver.registerLinks();
    auto handler = std::make_shared<RecordingLinkHandler>();
    target.linkHandler = handler;

    driver.setValue (0.25f);
    EXPECT_EQ (handler->calls, 1);
    EXPECT_EQ (handler->target, static_cast<KVLMetaParameter*> (&target));
    EXPECT_EQ (handler->driver, static_cast<KVLMetaParameter*> (&driver));
    EXPECT_FLOAT_EQ (target.getPlainValue(), 100.0f); // the handler decides; nothing else changes

    // Watches the handler without keeping it alive; expired() below then proves that the target
    // does not own it either.
    std::weak_ptr<RecordingLinkHandler> gone = handler;
    handler.reset();
    driver.setValue (0.5f); // handler gone: ignored
    EXPECT_TRUE (gone.expired());
    // A changed index that is no driver of the target is ignored.
    target.linkedParameterChanged (3);
    EXPECT_FLOAT_EQ (target.getPlainValue(), 100.0f);
}

// The first argument decides whether the host is told of the value. The gesture around the change
// is made in both cases, as the counts after the second call show.
TEST_F (AudioParameter, SetValueFromLinkWrapsAProgrammaticGesture)
{
    ParameterEvents events;
    p (6).addListener (&events);
    p (6).setValueFromLink (true, 0.4f);
    EXPECT_FLOAT_EQ (p (6).getPlainValue(), 40.0f);
    EXPECT_EQ (events.gestureBegins, 1);
    EXPECT_EQ (events.gestureEnds, 1);
    EXPECT_EQ (events.valueChanges, 1);
    p (6).setValueFromLink (false, 0.5f);
    EXPECT_EQ (events.valueChanges, 1);
    EXPECT_EQ (events.gestureBegins, 2);

    // Disabled: the value is ignored, no gesture, but the host is still told.
    p (6).enabled = false;
    // The value stays at 50 from the call before, so a notification does not prove that the value
    // moved.
    p (6).setValueFromLink (true, 0.9f);
    EXPECT_FLOAT_EQ (p (6).getPlainValue(), 50.0f);
    EXPECT_EQ (events.gestureBegins, 2);
    EXPECT_EQ (events.valueChanges, 2);
    p (6).enabled = true;
    p (6).removeListener (&events);
}
} // namespace
