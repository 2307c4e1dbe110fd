#include "framework/DVNPublicDSP.h"

#include "dsp/effect/DVNLatencySanitizer.h"
#include "vector/DVNDispatch.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>

#if defined(__GLIBC__)
#include <malloc.h>
#if defined(__linux__)
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#endif
#endif

namespace
{
DVNAudioConfig easingConfig (const DVNAbstractDSP::HostConfig& c)
{
    return DVNAudioConfig { static_cast<unsigned int> (std::max (c.blockSize, 0)), c.sampleRate, nullptr, 1 };
}

unsigned int positive (int32_t v) { return v > 0 ? static_cast<unsigned int> (v) : 0u; }
} // namespace

// ---------------------------------------------------------------------------
// Job thread

DVNPublicDSP::JobThread::JobThread (DVNPublicDSP& o) : owner (o)
{
    if (sem_init (&wake, 0, 0) != 0)
        throw std::system_error (errno, std::generic_category(), "sem_init");
    try
    {
        thread = std::thread ([this] { run(); });
    }
    catch (...)
    {
        sem_destroy (&wake);
        throw;
    }
}

DVNPublicDSP::JobThread::~JobThread()
{
    stop.store (true);
    sem_post (&wake);
    thread.join();
    sem_destroy (&wake);
}

void DVNPublicDSP::JobThread::post (Job job) noexcept
{
    outstanding.fetch_add (1);
    requests.fetch_or (static_cast<unsigned int> (job));
    sem_post (&wake);
}

void DVNPublicDSP::JobThread::waitUntilIdle()
{
    // Nothing posted or running: return without touching the lock (a reset on
    // the audio thread comes here).
    if (outstanding.load() <= 0)
        return;
    std::unique_lock<std::mutex> lock (idleMutex);
    idleCondition.wait (lock, [this] { return outstanding.load() <= 0; });
}

void DVNPublicDSP::JobThread::run()
{
    for (;;)
    {
        while (sem_wait (&wake) != 0 && errno == EINTR)
        {
        }
        if (stop.load())
            return;
        const unsigned int jobs = requests.exchange (0);
        int done = 0;
        // A build is requested only while nothing is pending and a clean-up
        // only after a swap, so at most one of them is outstanding; builds
        // come first should both ever be seen together.
        if ((jobs & Build) != 0)
        {
            owner.buildJob();
            ++done;
        }
        if ((jobs & Cleanup) != 0)
        {
            owner.cleanupJob();
            ++done;
        }
        {
            std::lock_guard<std::mutex> lock (idleMutex);
            outstanding.fetch_sub (done);
        }
        idleCondition.notify_all();
    }
}

// ---------------------------------------------------------------------------
// Construction

DVNPublicDSP::DVNPublicDSP (const HostConfig& c, bool hqMode, EffectFactory f)
    : config (c),
      factory (f ? std::move (f) : defaultEffectFactory()),
      numIn (positive (c.numInputChannels)),
      numOut (positive (c.numOutputChannels)),
      blockSize (positive (c.blockSize)),
      outputFade (easingConfig (c)),
      masterSwitch (positive (c.blockSize), c.sampleRate),
      preGain (easingConfig (c)),
      postGain (easingConfig (c))
{
    // Host-rate instance first.
    auto hostRate = factory (config, 0);
    hostRate->reset();
    activeDSP = hostRate;
    upcomingDSP = hostRate;

    jobs = std::make_unique<JobThread> (*this);

    const unsigned int doubledBlock = blockSize * 2;
    makeConverters();
    // Both converters report their latency at the doubled rate (the
    // up-converter in output samples, the down-converter in input samples):
    // in host-rate samples each is half of that.
    converterLatency = static_cast<double> (upConverter->getLatency()) / 2.0
                       + static_cast<double> (downConverter->getLatency()) / 2.0;

    auto doubled = factory (config, oversamplingFactor);
    doubled->reset();
    upcomingDSP = doubled;

    maxLatency = std::max (hostLatencyOf (*activeDSP), hostLatencyOf (*upcomingDSP));

    doubledInput = DVNAudioBuffer<float> (numIn, doubledBlock);
    doubledOutput = DVNAudioBuffer<float> (numOut, doubledBlock);

    // A full fade between 0 and 1 takes 50 ms.
    outputFade.mRange = 1.0f;
    outputFade.mRate = static_cast<float> (20.0 / config.sampleRate);
    outputFade.mMinBound = 0.0f;
    outputFade.mMaxBound = 1.0f;
    outputFade.jump (1.0f);

    upcomingReady.store (true);
    currentHQ.store (false);
    requestedHQ.store (hqMode);
    swapPending.store (hqMode);

    swapInUpcomingDSP (false, false);

    // While the doubled-rate instance waits, built ahead, its latency is the
    // upcoming one: a swap to it reports that latency while it waits.
    upcomingLatency.store (hostLatencyOf (upcomingDSP != nullptr && upcomingReady.load() ? *upcomingDSP : *activeDSP));
    activeLatency.store (hostLatencyOf (*activeDSP));

    hostInput = DVNAudioBuffer<float> (numIn, blockSize);

    // Bypass stage: dry copy, switch (On) and the dry delay.
    dryBuffer = DVNAudioBuffer<float> (numOut, blockSize);
    masterSwitch.setFadeTimeMs (50.0f);
    masterSwitch.jumpTo (true);
    if (maxLatency > 0)
    {
        dryDelay = std::make_unique<DVNDelay<float>>();
        dryDelay->allocate (numOut, blockSize, maxLatency);
    }

    // Gains in decibels: 240 dB per second.
    for (auto* gain : { &preGain, &postGain })
    {
        gain->mRange = 12.0f;
        gain->mRate = static_cast<float> (240.0 / config.sampleRate);
        gain->addMapping (kDVNMapDecibelsToGain);
        gain->jump (0.0f);
    }
}

DVNPublicDSP::~DVNPublicDSP()
{
    // The job thread goes first: a running job finishes, a posted one is dropped.
    jobs.reset();
}

void DVNPublicDSP::makeConverters()
{
    const unsigned int doubledBlock = blockSize * 2;
    auto up = std::make_unique<DVNSRC<float>>();
    up->setup (&blockSize, nullptr, numIn, 0, 0, config.sampleRate, config.sampleRate * 2.0);
    auto down = std::make_unique<DVNSRC<float>>();
    down->setup (&doubledBlock, nullptr, numOut, 0, 0, config.sampleRate * 2.0, config.sampleRate);
    upConverter = std::move (up);
    downConverter = std::move (down);
}

namespace
{
#if defined(__linux__)
// Maps every page of the module this code lives in (the plug-in's library, or
// the executable it is linked into): code the audio thread runs for the first
// time would otherwise be faulted in there. Reading a page is enough; the
// mapping is shared by every thread. Once per process.
// Reads one byte of each page in [start, end): whole pages of the module,
// between and around its objects, which AddressSanitizer would take for
// overflows of its globals.
__attribute__ ((no_sanitize ("address"))) void touchPages (uintptr_t start, uintptr_t end, uintptr_t page) noexcept
{
    for (uintptr_t p = start; p < end; p += page)
        (void) *reinterpret_cast<const volatile unsigned char*> (p);
}

void prefaultOwnModule() noexcept
{
    static std::atomic<bool> done { false };
    if (done.exchange (true))
        return;
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&prefaultOwnModule), &info) == 0 || info.dli_fbase == nullptr)
        return;
    dl_iterate_phdr (
        [] (dl_phdr_info* module, size_t, void* base) -> int {
            bool ours = false;
            for (int i = 0; i < module->dlpi_phnum && ! ours; ++i)
                ours = module->dlpi_phdr[i].p_type == PT_LOAD
                       && reinterpret_cast<void*> (module->dlpi_addr + module->dlpi_phdr[i].p_vaddr) == base;
            if (! ours)
                return 0;
            const auto page = static_cast<uintptr_t> (sysconf (_SC_PAGESIZE));
            for (int i = 0; i < module->dlpi_phnum; ++i)
            {
                const auto& segment = module->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD || segment.p_memsz == 0)
                    continue;
                const uintptr_t start = (module->dlpi_addr + segment.p_vaddr) & ~(page - 1);
                touchPages (start, module->dlpi_addr + segment.p_vaddr + segment.p_memsz, page);
            }
            return 1;
        },
        info.dli_fbase);
}
#else
void prefaultOwnModule() noexcept {}
#endif
} // namespace

void DVNPublicDSP::prefaultActive()
{
    prefaultOwnModule();
    activeDSP->prefault();
    if (dryDelay)
        dryDelay->prefault();
}

void DVNPublicDSP::prefaultUpcoming()
{
    if (upcomingReady.load() && upcomingDSP != nullptr && upcomingDSP != activeDSP)
        upcomingDSP->prefault();
}

unsigned int DVNPublicDSP::hostLatencyOf (const DVNAbstractDSP& dsp) const noexcept
{
    const int32_t own = std::max (dsp.getLatencySamples(), 0);
    if (dsp.getOversamplingFactor() == 0)
        return static_cast<unsigned int> (own);
    return static_cast<unsigned int> (static_cast<double> (own) / 2.0 + converterLatency);
}

unsigned int DVNPublicDSP::reportedLatency() const noexcept
{
    if (swapPending.load() && upcomingReady.load())
        return upcomingLatency.load();
    return activeLatency.load();
}

void DVNPublicDSP::waitForJobs()
{
    if (jobs)
        jobs->waitUntilIdle();
}

// ---------------------------------------------------------------------------
// HQ rebuild

void DVNPublicDSP::handOverHQ()
{
    const bool on = activeDSP->getParamState (20).value == 1.0f;
    if (swapPending.load())
        return; // ignored until the pending swap has been cleaned up

    const bool ready = upcomingReady.load();
    if (on != requestedHQ.load())
    {
        requestedHQ.store (on);
        swapPending.store (true);
        if (ready)
        {
            if (processedSinceReset.load())
                outputFade.setTargetValue (0.0f, 0.25f);
            else
                swapInUpcomingDSP (false, true);
        }
        else
        {
            outputFade.setTargetValue (0.0f, 0.25f);
            initUpcomingDSP();
        }
    }
    else if (ready)
    {
        // Releases the instance that construction built ahead.
        swapPending.store (true);
        upcomingReady.store (false);
        cleanupInactiveDSP (true);
    }
}

void DVNPublicDSP::initUpcomingDSP()
{
    if (processedSinceReset.load() || audioHandOver.load())
    {
        jobs->post (JobThread::Build);
        return;
    }
    buildJob();
    swapInUpcomingDSP (false, true);
}

void DVNPublicDSP::buildJob()
{
    try
    {
        const bool hq = requestedHQ.load();
        auto built = factory (config, hq ? oversamplingFactor : 0u);
        built->reset();
        // Its memory is faulted in here, before it can be swapped in, so the
        // audio thread's first pass through it takes no page faults.
        built->prefault();
        if (hq)
        {
            // Idle while the host-rate instance runs: cleared in place.
            upConverter->reset();
            downConverter->reset();
        }
        const unsigned int latency = hostLatencyOf (*built);
        upcomingDSP = std::move (built);
        upcomingLatency.store (latency);
        upcomingReady.store (true);
    }
    catch (...)
    {
        // No new instance: stay on the active one, give the request up and
        // fade back in (rather than stay silent with every later HQ change
        // ignored).
        upcomingDSP.reset();
        buildFailed.store (true);
        requestedHQ.store (currentHQ.load());
        outputFadeBackPending.store (true);
        swapPending.store (false);
    }
}

void DVNPublicDSP::swapInUpcomingDSP (bool waitForSilence, bool cleanupOnWorker)
{
    if (! swapPending.load())
        return;
    if (waitForSilence && outputFade.mCurrent != 0.0f)
        return;
    if (! upcomingReady.exchange (false))
        return;

    currentHQ.store (requestedHQ.load());
    upcomingDSP->copyStateFrom (*activeDSP);
    inactiveDSP = activeDSP;
    activeDSP = upcomingDSP;
    activeLatency.store (hostLatencyOf (*activeDSP));

    inSwapSignals = true;
    latencyChanged.emit();
    activeDSPChanged.emit();
    inSwapSignals = false;

    if (processedSinceReset.load())
        outputFade.setTargetValue (1.0f, 0.25f);
    else
        outputFade.jump (1.0f);

    cleanupInactiveDSP (cleanupOnWorker);
}

void DVNPublicDSP::cleanupInactiveDSP (bool onWorker)
{
    if (onWorker)
        jobs->post (JobThread::Cleanup);
    else
        cleanupJob();
}

void DVNPublicDSP::cleanupJob()
{
    upcomingDSP.reset();
    inactiveDSP.reset();
    for (unsigned int i = 0; i < releasedAfterSwapCount; ++i)
        releasedAfterSwap[i].reset();
    releasedAfterSwapCount = 0;
    swapPending.store (false);
    returnFreedMemory();
}

void DVNPublicDSP::returnFreedMemory() noexcept
{
    // The delay memory went back with its mappings; this gives back the free
    // pages of the smaller blocks the allocator still holds.
#if defined(__GLIBC__)
    malloc_trim (0);
#endif
}

bool DVNPublicDSP::releaseAfterSwap (std::weak_ptr<void>&& reference) noexcept
{
    if (! inSwapSignals || releasedAfterSwapCount >= kReleaseRoom)
        return false;
    releasedAfterSwap[releasedAfterSwapCount++] = std::move (reference);
    return true;
}

// ---------------------------------------------------------------------------
// Block processing

void DVNPublicDSP::setParameter (unsigned int index, bool snap, float value)
{
    if (index == 16)
    {
        if (config.numInputChannels == 1 && config.numOutputChannels == 1)
            value = 0.0f;
        activeDSP->setParameter (index, snap, value);
        return;
    }
    activeDSP->setParameter (index, snap, value);
    if (index == 20)
        handOverHQ();
}

void DVNPublicDSP::setPlaying (bool isPlaying)
{
    playing = isPlaying;
    activeDSP->setPlaying (isPlaying);
}

void DVNPublicDSP::process (const DVNAudioBuffer<float>& input, DVNAudioBuffer<float>& output,
                            unsigned int numSamples, bool flag)
{
    const unsigned int n = std::min (numSamples, blockSize);
    if (numIn > 0)
        DVNAudioBuffer<float>::copyChannels (input.getChannels(), std::min (input.getNumChannels(), numIn),
                                             hostInput.getChannels(), numIn, n);
    processInternal (output, n, flag);
}

void DVNPublicDSP::applyEasing (DVNEasingFloat<float>& value, bool unityIsIdle, DVNAudioBuffer<float>& buffer,
                                unsigned int channels, unsigned int n)
{
    // After process(n): a ramping value holds n per-sample values in its
    // buffer, a resting one is the constant mOutput.
    if (value.isRamping())
    {
        for (unsigned int c = 0; c < channels; ++c)
            vDVN_simd->vMul (value.getBuffer(), buffer.getChannel (c), n);
    }
    else if (! unityIsIdle || value.mOutput != 1.0f)
    {
        for (unsigned int c = 0; c < channels; ++c)
            vDVN_simd->vsMul (buffer.getChannel (c), value.mOutput, buffer.getChannel (c), n);
    }
}

void DVNPublicDSP::processInternal (DVNAudioBuffer<float>& output, unsigned int n, bool flag)
{
    vDVN_dazftzSentry dazftz;
    DVNAbstractDSP& dsp = *activeDSP;

    if (outputFadeBackPending.exchange (false))
        outputFade.setTargetValue (1.0f, 0.25f);

    // Master On/Off and the gains, from the values the instance holds.
    const auto& master = dsp.getParamState (0);
    const auto& pre = dsp.getParamState (27);
    const auto& post = dsp.getParamState (28);
    if (master.changed)
    {
        masterSwitch.setState (master.value != 0.0f);
        preGain.setTargetValue (master.value * pre.value, 0.25f);
    }
    else if (pre.changed)
    {
        preGain.setTargetValue (master.value * pre.value, 0.25f);
    }
    if (post.changed || master.changed)
        postGain.setTargetValue (post.value * master.value, 0.25f);

    processedSinceReset.store (true);

    // Bypass stage: dry side and switch.
    takeDry (n);
    masterSwitch.advance (n);

    // A pending swap happens here, at a block start, once the output is silent.
    swapInUpcomingDSP (true, true);
    DVNAbstractDSP& effect = *activeDSP;
    (void) dsp;

    effect.beginBlock();

    outputFade.process (n);
    const bool fading = outputFade.isRamping() || outputFade.mOutput != 1.0f;
    if (fading)
        applyEasing (outputFade, false, hostInput, numIn, n);

    preGain.process (n);
    applyEasing (preGain, true, hostInput, numIn, n);

    if (! currentHQ.load())
    {
        effect.process32 (hostInput, output, nullptr, n, flag);
    }
    else
    {
        unsigned int m = 0;
        if (upConverter->isSetUp() && n <= upConverter->getMaxSourceLength())
            upConverter->process (hostInput, n, doubledInput, m);
        effect.process32 (doubledInput, doubledOutput, nullptr, m, flag);
        if (auto* sanitizer = dynamic_cast<DVNLatencySanitizer<float>*> (effect.getLatencySanitizer()))
            sanitizer->process (doubledOutput, m);
        unsigned int produced = 0;
        if (downConverter->isSetUp() && m <= downConverter->getMaxSourceLength())
            downConverter->process (doubledOutput, m, output, produced);
    }

    postGain.process (n);
    applyEasing (postGain, true, output, numOut, n);

    bypassCrossfade (output, n);

    if (fading)
        applyEasing (outputFade, false, output, numOut, n);

    effect.endBlock();
}

void DVNPublicDSP::takeDry (unsigned int n)
{
    if (! dryDelay)
    {
        dryBuffer.copyFrom (hostInput, n);
        return;
    }
    if (numIn == numOut)
    {
        dryDelay->write (hostInput, n);
    }
    else
    {
        dryBuffer.copyFrom (hostInput, n);
        dryDelay->write (dryBuffer, n);
    }
}

void DVNPublicDSP::bypassCrossfade (DVNAudioBuffer<float>& output, unsigned int n)
{
    const unsigned int delay = std::min (activeLatency.load(), maxLatency);
    if (! masterSwitch.isFading())
    {
        if (masterSwitch.getState())
            return;
        if (dryDelay)
            dryDelay->read (delay, output, n);
        else
            DVNAudioBuffer<float>::copyChannels (dryBuffer.getChannels(), numOut, output.getChannels(), numOut, n);
        return;
    }

    if (dryDelay)
        dryDelay->read (delay, dryBuffer, n);

    auto& position = masterSwitch.getFadeValue();
    const bool fromOff = ! masterSwitch.getState();
    for (unsigned int c = 0; c < numOut; ++c)
    {
        float* out = output.getChannel (c);
        const float* dry = dryBuffer.getChannel (c);
        if (position.isRamping())
        {
            // vCrossfade: out = a * f + b * (1 - f)
            if (fromOff)
                vDVN_simd->vCrossfade (out, dry, position.getBuffer(), out, n);
            else
                vDVN_simd->vCrossfade (dry, out, position.getBuffer(), out, n);
        }
        else
        {
            const float p = position.mOutput;
            for (unsigned int i = 0; i < n; ++i)
                out[i] = fromOff ? dry[i] * (1.0f - p) + out[i] * p : out[i] * (1.0f - p) + dry[i] * p;
        }
    }
}

void DVNPublicDSP::reset()
{
    jobs->waitUntilIdle();
    processedSinceReset.store (false);
    audioHandOver.store (false);
    upConverter->reset();
    downConverter->reset();
    if (outputFadeBackPending.exchange (false))
        outputFade.jump (1.0f);
    swapInUpcomingDSP (false, true);
    masterSwitch.armJump();
    if (dryDelay)
        dryDelay->clear();
    preGain.reset();
    postGain.reset();
    activeDSP->reset();
}
