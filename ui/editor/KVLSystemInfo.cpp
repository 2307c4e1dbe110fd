/*
 * Gathers facts about the computer, the system and the host for Linux. LinuxSystemInfo mostly asks
 * JUCE first and falls back to system files, but counts cores from /proc/cpuinfo first. The static
 * parsers take text and touch no files, so they can be run on sample text.
 */
#include "ui/editor/KVLSystemInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <set>
#include <sys/utsname.h>
#include <utility>

namespace juce
{
namespace
{
// A /proc or /sys file read whole (their sizes read as 0, so no size-based reading).
String readSystemFile (const char* path)
{
    FileInputStream in { File (path) };
    // A file that cannot be opened reads as "", which the callers treat as an unknown value.
    if (! in.openedOk())
        return {};
    MemoryBlock block;
    in.readIntoMemoryBlock (block, 1 << 20);
    return String::fromUTF8 (static_cast<const char*> (block.getData()), static_cast<int> (block.getSize()));
}

// "key<spaces/tabs>: value" lines of /proc/cpuinfo.
bool splitCpuInfoLine (const String& line, String& key, String& value)
{
    // Split at the first colon, so a value may hold further colons.
    const int colon = line.indexOfChar (':');
    if (colon < 0)
        return false;
    key = line.substring (0, colon).trim();
    value = line.substring (colon + 1).trim();
    return true;
}

class LinuxSystemInfo : public KVLSystemInfo
{
public:
    String getDeviceManufacturer() override
    {
        auto s = SystemStats::getDeviceManufacturer();
        return s.isNotEmpty() ? s : readSystemFile ("/sys/class/dmi/id/sys_vendor").trim();
    }
    String getDeviceDescription() override
    {
        auto s = SystemStats::getDeviceDescription();
        return s.isNotEmpty() ? s : readSystemFile ("/sys/class/dmi/id/product_name").trim();
    }
    String getOperatingSystemName() override
    {
        String name = SystemStats::getOperatingSystemName();
        const String pretty = prettyNameFrom (readSystemFile ("/etc/os-release"));
        if (pretty.isNotEmpty())
            name << " " << pretty;
        utsname u {};
        if (::uname (&u) == 0)
            name << ", kernel " << String::fromUTF8 (u.release);
        return name;
    }
    String getCpuModel() override
    {
        auto s = SystemStats::getCpuModel().trim();
        return s.isNotEmpty() ? s : cpuModelFrom (readSystemFile ("/proc/cpuinfo"));
    }
    int getNumPhysicalCores() override
    {
        // A count of 0 means the text named no cores; only then is JUCE's number used.
        const int counted = countPhysicalCores (readSystemFile ("/proc/cpuinfo"));
        return counted > 0 ? counted : SystemStats::getNumPhysicalCpus();
    }
    String getHostDescription() override { return PluginHostType().getHostDescription(); }
    String getHostApplicationPath() override
    {
        return File::getSpecialLocation (File::hostApplicationPath).getFullPathName();
    }
};
} // namespace

std::shared_ptr<KVLSystemInfo> KVLSystemInfo::system() { return std::make_shared<LinuxSystemInfo>(); }

int KVLSystemInfo::countPhysicalCores (const String& text)
{
    std::set<std::pair<String, String>> cores;
    std::set<String> sockets;
    int coresPerSocket = 0;
    String physicalId, coreId;
    bool haveCore = false;
    // Closes one processor's block. It runs at a blank line, at each "processor" line and at the
    // end of the text; a repeated call adds nothing because haveCore is cleared.
    const auto endProcessor = [&] {
        if (haveCore)
            cores.emplace (physicalId, coreId);
        physicalId = {};
        coreId = {};
        haveCore = false;
    };
    for (const auto& line : StringArray::fromLines (text))
    {
        String key, value;
        if (line.trim().isEmpty())
        {
            endProcessor();
            continue;
        }
        if (! splitCpuInfoLine (line, key, value))
            continue;
        if (key == "processor")
            endProcessor();
        else if (key == "physical id")
        {
            physicalId = value;
            sockets.insert (value);
        }
        else if (key == "core id")
        {
            coreId = value;
            haveCore = true;
        }
        else if (key == "cpu cores" && coresPerSocket == 0)
            coresPerSocket = value.getIntValue();
    }
    endProcessor();
    // The set merges hardware threads of one core: 8 processors on 2 sockets with core ids 0 and 1
    // leave 4 pairs.
    if (! cores.empty())
        return static_cast<int> (cores.size());
    // Without any "physical id" line the sockets count as one, so "cpu cores" 4 gives 4, not 0.
    if (coresPerSocket > 0)
        return coresPerSocket * std::max (1, static_cast<int> (sockets.size()));
    return 0;
}

String KVLSystemInfo::cpuModelFrom (const String& text)
{
    // The keys are the outer loop, so a "model name" anywhere wins over an earlier "Hardware"
    // line. Empty values are passed over.
    for (const char* wanted : { "model name", "Hardware", "cpu model" })
        for (const auto& line : StringArray::fromLines (text))
        {
            String key, value;
            if (splitCpuInfoLine (line, key, value) && key == wanted && value.isNotEmpty())
                return value;
        }
    return {};
}

String KVLSystemInfo::prettyNameFrom (const String& text)
{
    // The key must start the line. The inner trim lets unquoted() see the closing quote when
    // spaces follow it; the outer one drops spaces that stood inside the quotes.
    for (const auto& line : StringArray::fromLines (text))
        if (line.startsWith ("PRETTY_NAME="))
            return line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted().trim();
    return {};
}
} // namespace juce
