// The plug-in in Ardour, run headless as a user's session would be: the
// session is made with Ardour's Lua session tool (a track playing a mono
// 1 kHz tone through the plug-in at 120 BPM, Rate Mode BPM, Tempo Sync on,
// Note 1/4, Shape 0, Amount 60 %) and rendered with its command-line
// exporter, once from 0 s and once with region and range starting at 1.25 s
// (2.5 beats later). The wow is locked to the song: the pitch minimum falls
// at the same place within the beat from either start, for the VST3 and for
// the LV2 (which learns the song position from the time positions Ardour
// sends, not from a running beat).
//
// Ardour runs in a throw-away home with the built bundles linked into its
// plug-in folders. Where Ardour is missing or cannot start its engine the
// test is skipped, saying why; every Ardour command runs under a time limit, and one that
// outlives it has its threads shown before it is killed.

#include "product/DVNParamValues.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
constexpr double kRate = 48000.0;
constexpr double kBpm = 120.0;
constexpr double kBeatSeconds = 60.0 / kBpm;
constexpr double kLengthSeconds = 6.0;
// Left out of the analysis: the plug-in's start (Wet/Dry and the modulation
// depth settle) and the end of the range.
constexpr double kSettleSeconds = 1.0;
constexpr int kCommandSeconds = 180;

std::string shellQuote (const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string ("'\\''") : std::string (1, c);
    return q + "'";
}

std::string readFile (const fs::path& p)
{
    std::ifstream in (p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string tail (const std::string& text, size_t n = 3000)
{
    return text.size() <= n ? text : "..." + text.substr (text.size() - n);
}

// Runs a command with HOME set to the throw-away home, its output into a
// log; returns the exit status (124 when the time limit ended it). A command
// still running at the limit has every thread's stack written into the log
// (gdb, where installed) before it is killed, so a hang says where it hung.
int run (const fs::path& home, const std::string& command, const fs::path& log)
{
    // Headless, whatever X servers the machine runs: with no DISPLAY, JUCE's
    // window system opens ":0.0", which may be another test's server (its
    // end then ends the plug-in's host, "X connection to :0.0 broken"); a
    // display name that cannot open keeps the plug-in off every server.
    const std::string line = "exec env HOME=" + shellQuote (home.string()) + " DISPLAY=: " + command + " >"
                             + shellQuote (log.string()) + " 2>&1 </dev/null";
    const pid_t pid = fork();
    if (pid < 0)
        return 128;
    if (pid == 0)
    {
        execl ("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*> (nullptr));
        _exit (127);
    }
    int status = 0;
    for (int waited = 0; waitpid (pid, &status, WNOHANG) == 0; waited += 100)
    {
        if (waited >= kCommandSeconds * 1000)
        {
            const std::string stacks = "gdb -batch -nx -p " + std::to_string (pid)
                                       + " -ex 'thread apply all bt' >>" + shellQuote (log.string()) + " 2>&1 </dev/null";
            {
                std::ofstream (log, std::ios::app) << "\n--- still running after " << kCommandSeconds << " s; its threads:\n";
            }
            if (std::system ("command -v gdb >/dev/null 2>&1") == 0)
                (void) std::system (stacks.c_str());
            kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            return 124;
        }
        usleep (100 * 1000);
    }
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128;
}

// A mono float or 16-bit WAV's first channel.
std::vector<double> readWavChannel0 (const fs::path& p, double& rate, std::string& error)
{
    const std::string data = readFile (p);
    if (data.size() < 44 || data.compare (0, 4, "RIFF") != 0 || data.compare (8, 4, "WAVE") != 0)
    {
        error = "not a WAV file (" + std::to_string (data.size()) + " bytes)";
        return {};
    }
    const auto u16 = [&] (size_t at) { return static_cast<uint32_t> (static_cast<uint8_t> (data[at]) | static_cast<uint8_t> (data[at + 1]) << 8); };
    const auto u32 = [&] (size_t at) { return u16 (at) | u16 (at + 2) << 16; };
    int format = 0, channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= data.size();)
    {
        const std::string id = data.substr (at, 4);
        const size_t size = u32 (at + 4);
        const size_t body = at + 8;
        if (id == "fmt ")
        {
            format = static_cast<int> (u16 (body));
            channels = static_cast<int> (u16 (body + 2));
            rate = u32 (body + 4);
            bits = static_cast<int> (u16 (body + 14));
            if (format == 0xFFFE && size >= 26)
                format = static_cast<int> (u16 (body + 24));
        }
        else if (id == "data")
        {
            const size_t frameBytes = static_cast<size_t> (channels * bits / 8);
            if (frameBytes == 0 || ! ((format == 3 && bits == 32) || (format == 1 && bits == 16)))
            {
                error = "unexpected sample format " + std::to_string (format) + "/" + std::to_string (bits);
                return {};
            }
            const size_t frames = std::min (size, data.size() - body) / frameBytes;
            std::vector<double> out (frames);
            for (size_t i = 0; i < frames; ++i)
            {
                const char* s = data.data() + body + i * frameBytes;
                if (format == 3)
                {
                    float f;
                    std::memcpy (&f, s, 4);
                    out[i] = f;
                }
                else
                {
                    int16_t v;
                    std::memcpy (&v, s, 2);
                    out[i] = v / 32768.0;
                }
            }
            return out;
        }
        at = body + size + (size & 1);
    }
    error = "no data chunk";
    return {};
}

// Where the pitch is lowest within the beat, from an export that starts
// `startSeconds` into the song: the instantaneous frequency of the tone from
// its rising zero crossings, and the beat-rate component of it (the wow at
// a 1/4 note) fitted over whole beats. Seconds after each beat, in [0, beat).
struct PitchAnalysis
{
    double minimumAfterBeat = 0.0;
    double depthHz = 0.0; // peak deviation of the beat-rate component
    double meanHz = 0.0;
    double rms = 0.0; // of the analysed part
    size_t crossings = 0;
};

PitchAnalysis analysePitch (const std::vector<double>& x, double rate, double startSeconds)
{
    PitchAnalysis a;
    std::vector<double> times;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0 && x[i] >= 0.0)
            times.push_back (static_cast<double> (i - 1) + x[i - 1] / (x[i - 1] - x[i]));
    a.crossings = times.size();
    const double first = kSettleSeconds * rate;
    const double beats = std::floor ((static_cast<double> (x.size()) / rate - kSettleSeconds - 0.25) / kBeatSeconds);
    const double last = first + beats * kBeatSeconds * rate;
    std::complex<double> sum = 0.0;
    double total = 0.0;
    size_t count = 0;
    for (size_t k = 1; k < times.size(); ++k)
    {
        const double mid = 0.5 * (times[k] + times[k - 1]);
        if (mid < first || mid >= last)
            continue;
        const double hz = rate / (times[k] - times[k - 1]);
        const double songSeconds = startSeconds + mid / rate;
        sum += hz * std::polar (1.0, -2.0 * M_PI * songSeconds / kBeatSeconds);
        total += hz;
        ++count;
    }
    double energy = 0.0;
    for (auto i = static_cast<size_t> (first); i < static_cast<size_t> (last) && i < x.size(); ++i)
        energy += x[i] * x[i];
    a.rms = std::sqrt (energy / std::max (last - first, 1.0));
    if (count == 0)
        return a;
    a.meanHz = total / static_cast<double> (count);
    a.depthHz = 2.0 * std::abs (sum) / static_cast<double> (count);
    // hz ~ mean + depth cos(2 pi t / beat + phase): lowest where the cosine is -1.
    const double phase = std::arg (sum);
    double t = (M_PI - phase) / (2.0 * M_PI) * kBeatSeconds;
    t = std::fmod (t, kBeatSeconds);
    if (t < 0.0)
        t += kBeatSeconds;
    a.minimumAfterBeat = t;
    return a;
}

// The session script. Ardour's Lua tool cannot import a file headless, so
// the tone is rendered into the session by Ardour itself: its sine generator
// on a scratch track (deactivated afterwards), bounced into a region that is
// placed on the tone track at the start. The tone track has two inputs (the
// mono region plays on the first): on a one-input track Ardour 7.3 hands the
// VST3, which takes a mono input there, silence. The plug-in's parameters take
// normalised values: through the VST3's parameters, and through the LV2's
// parameter properties (Ardour lists them as property controls named after
// their URIs; the property's ids are Ardour's own). A few engine cycles pass
// before saving, so that the LV2 has taken its values and saves them in its
// state. The session range (what the exporter renders) is written into the
// saved session: the tool has no call that sets it.
const char* const kSessionScript = R"lua(
local dir, name = arg_dir, arg_name
local start, len = arg_start, arg_len
local s = create_session(dir, name, arg_rate)
assert(s, "cannot create the session")
print("lumeris: session created")
local sr = Session:nominal_sample_rate()

local gl = Session:new_audio_track(1, 1, nil, 1, "Generator", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false)
local gen_track = gl:front()
local gen = ARDOUR.LuaAPI.new_plugin(Session, "SinGen", ARDOUR.PluginType.Lua, "")
assert(not gen:isnil(), "no sine generator")
gen_track:add_processor_by_index(gen, 0, nil, true)
ARDOUR.LuaAPI.set_processor_param(gen, 0, 1000)
ARDOUR.LuaAPI.set_processor_param(gen, 1, -12)
local region = gen_track:bounce_range(0, math.floor(len * sr), ARDOUR.InterThreadInfo(), gen_track:main_outs(), false, "tone")
assert(not region:isnil(), "the tone was not bounced")
gen_track:set_active(false, nil)

local tl = Session:new_audio_track(2, 2, nil, 1, "Tone", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tl:front()
track:playlist():add_region(region, Temporal.timepos_t(math.floor(start * sr + 0.5)), 1, false)

local plugin = ARDOUR.LuaAPI.new_plugin(Session, arg_plugin, ARDOUR.PluginType[arg_type], "")
assert(not plugin:isnil(), "the plug-in was not found: " .. arg_plugin)
track:add_processor_by_index(plugin, 0, nil, true)
local controls = plugin:to_automatable()
local function set(index, value)
  if arg_type == "VST3" then
    assert(ARDOUR.LuaAPI.set_processor_param(plugin, index, value), "cannot set parameter " .. index)
    return
  end
  local wanted = string.format("property-%s:p%02d", arg_plugin, index)
  for id = 0, 65535 do
    local c = controls:automation_control(Evoral.Parameter(8, 0, id), false)
    if not c:isnil() and c:name() == wanted then
      c:set_value(value, PBD.GroupControlDisposition.NoGroup)
      return
    end
  end
  error("no control " .. wanted)
end
for _, v in ipairs(arg_values) do set(v[1], v[2]) end
os.execute("sleep 0.5")
Session:save_state("", false, false, false, false, false)
close_session()

local file = dir .. "/" .. name .. ".ardour"
local f = assert(io.open(file, "r"))
local xml = f:read("a")
f:close()
local ticks = 282240000 -- Ardour 7's audio time unit per second
local range = string.format('<Locations><Location id="900001" name="session" start="a%d" end="a%d" flags="IsSessionRange" locked="0" timestamp="1" cue="0"/></Locations>',
  math.floor(start * ticks + 0.5), math.floor((start + len) * ticks + 0.5))
local replaced
xml, replaced = xml:gsub("<Locations/>", range, 1)
assert(replaced == 1, "no empty Locations element in the saved session")
f = assert(io.open(file, "w"))
f:write(xml)
f:close()
print("lumeris: session saved")
)lua";

struct Format
{
    const char* name;
    const char* type; // Ardour's plug-in type
};

void PrintTo (const Format& format, std::ostream* os) { *os << format.name; }

class ArdourSession : public ::testing::TestWithParam<Format>
{
protected:
    fs::path root;
    fs::path home;

    void SetUp() override
    {
        if (std::string (LUMERIS_ARDOUR_LUA).empty() || std::string (LUMERIS_ARDOUR_EXPORT).empty())
            GTEST_SKIP() << "Ardour is not installed (ardour7-lua, ardour7-export; scripts/install-deps --tests installs it)";
        std::string pattern = (fs::temp_directory_path() / "lumeris-ardour-XXXXXX").string();
        ASSERT_NE (mkdtemp (pattern.data()), nullptr);
        root = pattern;
        home = root / "home";
        fs::create_directories (home / ".lv2");
        fs::create_directories (home / ".vst3");
        fs::create_symlink (fs::path (LUMERIS_LV2_BUNDLE), home / ".lv2" / fs::path (LUMERIS_LV2_BUNDLE).filename());
        fs::create_symlink (fs::path (LUMERIS_VST3_BUNDLE), home / ".vst3" / fs::path (LUMERIS_VST3_BUNDLE).filename());
    }

    void TearDown() override
    {
        if (! root.empty() && ! HasFailure() && std::getenv ("LUMERIS_KEEP_ARDOUR") == nullptr)
        {
            std::error_code ignored;
            fs::remove_all (root, ignored);
        }
        else if (! root.empty())
        {
            std::cout << "Ardour sessions and logs kept in " << root << std::endl;
        }
    }

    // Makes the session and exports it; the first channel of the export.
    // Sets `skipReason` when Ardour could not start.
    std::vector<double> render (const Format& format, double startSeconds, std::string& skipReason)
    {
        const std::string tag = std::string (format.name) + "-" + std::to_string (static_cast<int> (startSeconds * 1000));
        // Named like its folder: Ardour keeps the session's audio in a
        // folder named after the one and finds it again by the other.
        const std::string sessionName = "session-" + tag;
        const fs::path sessionDir = root / sessionName;
        const std::string pluginId = std::string (format.type) == "VST3" ? "Lumeris" : LUMERIS_LV2_URI;
        const std::array<std::pair<int, float>, 5> values { {
            { 1, 1.0f },                                          // Rate Mode: BPM
            { 5, 1.0f },                                          // Tempo Sync: Synced
            { 3, paramValueTo0to1 (3, 6.0f) },                    // Note: 1/4
            { 8, paramValueTo0to1 (8, 0.0f) },                    // Shape 0
            { 6, paramValueTo0to1 (6, 60.0f) },                   // Amount 60 %
        } };
        std::ostringstream script;
        script.precision (17);
        script << "local arg_dir = " << luaString (sessionDir.string()) << "\n"
               << "local arg_name = " << luaString (sessionName) << "\nlocal arg_start = " << startSeconds << "\nlocal arg_len = "
               << kLengthSeconds << "\nlocal arg_rate = " << static_cast<int> (kRate) << "\nlocal arg_plugin = "
               << luaString (pluginId) << "\nlocal arg_type = \"" << format.type << "\"\nlocal arg_values = {";
        for (const auto& [index, value] : values)
            script << " { " << index << ", " << value << " },";
        script << " }\n" << kSessionScript;
        const fs::path scriptFile = root / ("make-" + tag + ".lua");
        std::ofstream (scriptFile) << script.str();

        const fs::path makeLog = root / ("make-" + tag + ".log");
        const int made = run (home, std::string (LUMERIS_ARDOUR_LUA) + " " + shellQuote (scriptFile.string()), makeLog);
        const std::string makeText = readFile (makeLog);
        if (makeText.find ("lumeris: session created") == std::string::npos)
        {
            skipReason = "Ardour's Lua session tool could not start (exit " + std::to_string (made) + "): " + tail (makeText, 600);
            return {};
        }
        if (makeText.find ("lumeris: session saved") == std::string::npos)
        {
            ADD_FAILURE() << "making the session failed (exit " << made << "):\n" << tail (makeText);
            return {};
        }

        // Ardour 7.3's exporter sometimes aborts at teardown after writing the
        // file ("Done" printed): the file is what counts, not the exit code.
        const fs::path wav = root / ("export-" + tag + ".wav");
        const fs::path exportLog = root / ("export-" + tag + ".log");
        const std::string exportCommand = std::string (LUMERIS_ARDOUR_EXPORT) + " -b float -o " + shellQuote (wav.string())
                                          + " " + shellQuote (sessionDir.string()) + " " + shellQuote (sessionName);
        int exported = run (home, exportCommand, exportLog);
        if (exported == 124)
        {
            // Seen once in CI: the exporter printed "Writing" and then stood
            // still until the time limit. Its threads are shown, and it gets
            // one more try; a second hang fails.
            std::cout << "Ardour's exporter hung; once more. Where it was:\n" << tail (readFile (exportLog), 20000) << std::endl;
            std::error_code ignored;
            fs::remove (wav, ignored);
            exported = run (home, exportCommand, exportLog);
        }
        double rate = 0.0;
        std::string error;
        auto samples = fs::exists (wav) ? readWavChannel0 (wav, rate, error) : std::vector<double> {};
        EXPECT_FALSE (samples.empty()) << "no export (exit " << exported << ") " << error << ":\n"
                                       << tail (readFile (exportLog));
        EXPECT_EQ (rate, kRate);
        EXPECT_NEAR (static_cast<double> (samples.size()), kLengthSeconds * kRate, 2.0);
        return samples;
    }

    static std::string luaString (const std::string& s)
    {
        std::string q = "\"";
        for (char c : s)
            q += (c == '"' || c == '\\') ? std::string ("\\") + c : std::string (1, c);
        return q + "\"";
    }
};

TEST_P (ArdourSession, TempoSyncedWowFollowsTheSongFromEitherStart)
{
    const Format format = GetParam();
    if (std::string (format.type) == "VST3")
    {
        // A headless session finds a VST3 only after Ardour's scanner has
        // indexed it into the home's cache, under the path Ardour finds it at.
        const fs::path log = root / "vst3-scan.log";
        const fs::path scanner (LUMERIS_ARDOUR_VST3_SCANNER);
        ASSERT_FALSE (scanner.empty()) << "Ardour's VST3 scanner is missing";
        // It loads Ardour's own libraries from its folder, as Ardour's
        // launchers arrange.
        const int scanned = run (home,
                                 "env LD_LIBRARY_PATH=" + shellQuote (scanner.parent_path().string()) + " "
                                     + shellQuote (scanner.string()) + " "
                                     + shellQuote ((home / ".vst3" / fs::path (LUMERIS_VST3_BUNDLE).filename()).string()),
                                 log);
        ASSERT_EQ (scanned, 0) << tail (readFile (log));
    }

    struct Start
    {
        double seconds;
        PitchAnalysis pitch;
    };
    std::array<Start, 2> starts { { { 0.0, {} }, { 2.5 * kBeatSeconds, {} } } };
    for (auto& start : starts)
    {
        SCOPED_TRACE (::testing::Message() << format.name << ", from " << start.seconds << " s");
        std::string skipReason;
        const auto samples = render (format, start.seconds, skipReason);
        if (! skipReason.empty())
            GTEST_SKIP() << skipReason;
        ASSERT_FALSE (samples.empty());
        start.pitch = analysePitch (samples, kRate, start.seconds);
        std::cout << format.name << " from " << start.seconds << " s: pitch minimum " << start.pitch.minimumAfterBeat * 1000.0
                  << " ms after each beat (mean " << start.pitch.meanHz << " Hz, wow +/- " << start.pitch.depthHz << " Hz)"
                  << std::endl;
        // The tone passes (not the plug-in's hiss alone) and the wow moves
        // its pitch (the settings took).
        EXPECT_GT (start.pitch.rms, 0.02);
        EXPECT_NEAR (start.pitch.meanHz, 1000.0, 5.0);
        EXPECT_GT (start.pitch.depthHz, 2.0);
    }
    // Half a beat apart would be 250 ms; the analysis itself is good to a
    // fraction of a millisecond.
    double difference = std::fabs (starts[0].pitch.minimumAfterBeat - starts[1].pitch.minimumAfterBeat);
    difference = std::min (difference, kBeatSeconds - difference);
    EXPECT_LT (difference, 0.005) << format.name << ": the pitch minimum falls " << starts[0].pitch.minimumAfterBeat * 1000.0
                                  << " ms after each beat from 0 s, but " << starts[1].pitch.minimumAfterBeat * 1000.0
                                  << " ms from " << starts[1].seconds << " s";
}

INSTANTIATE_TEST_SUITE_P (Formats, ArdourSession,
                          ::testing::Values (Format { "VST3", "VST3" }, Format { "LV2", "LV2" }),
                          [] (const ::testing::TestParamInfo<Format>& info) { return std::string (info.param.name); });
} // namespace
