#pragma once
// What the diagnostics report says about the computer and the host, behind a small interface:
// the Linux implementation reads JUCE's SystemStats and PluginHostType, /proc/cpuinfo,
// /etc/os-release and the firmware's product names (/sys/class/dmi/id); tests install a fake.
// Message thread.

#include <juce_core/juce_core.h>

#include <memory>

namespace juce
{
class KVLSystemInfo
{
public:
    virtual ~KVLSystemInfo() = default;

    // Maker and model of the computer ("" when unknown).
    virtual String getDeviceManufacturer() = 0;
    virtual String getDeviceDescription() = 0;
    // The operating system and its version.
    virtual String getOperatingSystemName() = 0;
    // The processor's brand text ("" when unknown).
    virtual String getCpuModel() = 0;
    virtual int getNumPhysicalCores() = 0;
    // The host application as host detection names it ("Unknown" when it knows none), and the
    // host's executable ("" when unknown).
    virtual String getHostDescription() = 0;
    virtual String getHostApplicationPath() = 0;

    // The running system's.
    static std::shared_ptr<KVLSystemInfo> system();

    // Helpers of the Linux implementation (text in, value out).
    // Distinct (physical id, core id) pairs; else "cpu cores" times the sockets; else 0.
    static int countPhysicalCores (const String& procCpuInfo);
    // The first "model name" (or "Hardware", "cpu model") value; "" when none.
    static String cpuModelFrom (const String& procCpuInfo);
    // PRETTY_NAME of an os-release text without its quotes; "" when none.
    static String prettyNameFrom (const String& osRelease);
};
} // namespace juce
