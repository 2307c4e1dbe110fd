// The LV2 in a real external host: jalv on a JACK dummy server, both started
// and stopped here (unique server name, bounded waits), with a signal played
// into the plug-in and recorded from it by two JACK clients of ours.
//
// jalv finds plug-ins only in the standard LV2 folders: the built bundle is
// linked into a temporary HOME's .lv2 folder, and HOME is set for the child
// processes only. The GUI tests (jalv.gtk3, jalv.qt5) run their own virtual X
// server, with openbox or no window manager, and click into the plug-in's
// window there.

#include <gtest/gtest.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 48000;
constexpr int kPeriod = 512;
constexpr int kLatency = 4; // the plug-in's latency at the host rate, HQ off

std::string findProgram (const std::string& name)
{
    const char* path = std::getenv ("PATH");
    std::stringstream dirs (path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline (dirs, dir, ':'))
        if (! dir.empty() && ::access ((dir + "/" + name).c_str(), X_OK) == 0)
            return dir + "/" + name;
    return {};
}

std::string readFile (const fs::path& p)
{
    std::ifstream in (p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A child process with its output in a log file and, optionally, a stdin
// pipe kept open (jalv quits when its stdin closes).
class Child
{
public:
    bool start (const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                const fs::path& log, bool keepStdinOpen, const fs::path& workDir = {})
    {
        logPath = log;
        std::vector<std::string> env = extraEnv;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            const auto key = entry.substr (0, entry.find ('=') + 1);
            if (std::none_of (extraEnv.begin(), extraEnv.end(), [&] (const std::string& x) { return x.rfind (key, 0) == 0; }))
                env.push_back (entry);
        }
        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);
        for (auto& e : env)
            envp.push_back (const_cast<char*> (e.c_str()));
        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        int pipeFds[2] = { -1, -1 };
        if (keepStdinOpen && ::pipe (pipeFds) == 0)
        {
            posix_spawn_file_actions_adddup2 (&actions, pipeFds[0], 0);
            posix_spawn_file_actions_addclose (&actions, pipeFds[1]);
            posix_spawn_file_actions_addclose (&actions, pipeFds[0]);
        }
        else
        {
            posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        }
        posix_spawn_file_actions_addopen (&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        if (! workDir.empty())
            posix_spawn_file_actions_addchdir_np (&actions, workDir.c_str());
        const int rc = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy (&actions);
        if (pipeFds[0] >= 0)
            ::close (pipeFds[0]);
        stdinWrite = pipeFds[1];
        if (rc != 0)
            pid = -1;
        return pid > 0;
    }

    bool running()
    {
        if (pid <= 0)
            return false;
        int status = 0;
        if (::waitpid (pid, &status, WNOHANG) == pid)
        {
            pid = -1;
            return false;
        }
        return true;
    }

    // SIGTERM, then SIGKILL after the timeout.
    void stop (std::chrono::milliseconds timeout = std::chrono::milliseconds (3000))
    {
        if (stdinWrite >= 0)
        {
            ::close (stdinWrite);
            stdinWrite = -1;
        }
        if (pid <= 0)
            return;
        ::kill (pid, SIGTERM);
        const auto deadline = Clock::now() + timeout;
        int status = 0;
        while (Clock::now() < deadline)
        {
            if (::waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = -1;
                return;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        ::kill (pid, SIGKILL);
        ::waitpid (pid, &status, 0);
        pid = -1;
    }

    ~Child() { stop(); }

    std::string log() const { return readFile (logPath); }

private:
    pid_t pid = -1;
    int stdinWrite = -1;
    fs::path logPath;
};

template <typename Predicate>
bool waitFor (Predicate p, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline)
    {
        if (p())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return p();
}

// Plays `signal` (stereo, interleaved by channel) from frame `start` on.
struct Player
{
    jack_client_t* client = nullptr;
    jack_port_t* ports[2] {};
    const std::vector<float>* signal[2] {};
    std::atomic<jack_nframes_t> start { 0 };
    std::atomic<bool> armed { false };
    std::atomic<uint64_t> cycles { 0 }; // callbacks ended

    static int process (jack_nframes_t n, void* arg)
    {
        auto& self = *static_cast<Player*> (arg);
        const jack_nframes_t now = jack_last_frame_time (self.client);
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (self.ports[ch], n));
            for (jack_nframes_t i = 0; i < n; ++i)
            {
                const auto pos = static_cast<int64_t> (static_cast<int32_t> (now + i - self.start.load()));
                const auto& s = *self.signal[ch];
                out[i] = (self.armed.load() && pos >= 0 && pos < static_cast<int64_t> (s.size()))
                             ? s[static_cast<size_t> (pos)] : 0.0f;
            }
        }
        self.cycles.fetch_add (1);
        return 0;
    }
};

// Records from frame `start` on into preallocated buffers.
struct Recorder
{
    jack_client_t* client = nullptr;
    jack_port_t* ports[2] {};
    std::vector<float> recorded[2];
    std::vector<uint8_t> written; // how often each frame was recorded
    std::atomic<jack_nframes_t> start { 0 };
    std::atomic<bool> armed { false };
    std::atomic<int64_t> lastFrame { -1 };
    std::atomic<uint64_t> cycles { 0 }; // callbacks ended

    static int process (jack_nframes_t n, void* arg)
    {
        auto& self = *static_cast<Recorder*> (arg);
        self.record (n);
        self.cycles.fetch_add (1);
        return 0;
    }

    void record (jack_nframes_t n)
    {
        auto& self = *this;
        if (! self.armed.load())
            return;
        const jack_nframes_t now = jack_last_frame_time (self.client);
        const float* in[2] = { static_cast<const float*> (jack_port_get_buffer (self.ports[0], n)),
                               static_cast<const float*> (jack_port_get_buffer (self.ports[1], n)) };
        for (jack_nframes_t i = 0; i < n; ++i)
        {
            const auto pos = static_cast<int64_t> (static_cast<int32_t> (now + i - self.start.load()));
            if (pos < 0 || pos >= static_cast<int64_t> (self.written.size()))
                continue;
            for (int ch = 0; ch < 2; ++ch)
                self.recorded[ch][static_cast<size_t> (pos)] = in[ch][i];
            if (self.written[static_cast<size_t> (pos)] < 255)
                ++self.written[static_cast<size_t> (pos)];
            self.lastFrame.store (pos);
        }
    }
};

jack_client_t* openClient (const char* name, const std::string& server)
{
    jack_status_t status {};
    return jack_client_open (name, static_cast<jack_options_t> (JackNoStartServer | JackServerName), &status,
                             server.c_str());
}

double rmsDb (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return 10.0 * std::log10 (std::max (1e-30, sum / static_cast<double> (to - from)));
}

// The first frame from `from` on whose magnitude reaches `threshold`.
size_t onset (const std::vector<float>& x, size_t from, float threshold)
{
    for (size_t i = from; i < x.size(); ++i)
        if (std::abs (x[i]) >= threshold)
            return i;
    return x.size();
}

// A private HOME whose .lv2 folder holds the built bundle, and a JACK dummy server of a unique
// name, both gone at the end. `start` leaves `unavailable` set (skip) when this environment
// cannot run a server at all, and `failure` when a server did not come up.
struct JackSession
{
    fs::path tmp;
    std::string server;
    std::vector<std::string> env;
    Child jackServer;
    jack_client_t* firstClient = nullptr; // the server accepts clients
    std::string unavailable, failure;

    ~JackSession()
    {
        if (firstClient != nullptr)
            jack_client_close (firstClient);
        jackServer.stop();
        std::error_code ec;
        if (! tmp.empty())
            fs::remove_all (tmp, ec);
    }

    bool start (const std::string& jackd, const char* firstClientName)
    {
        // The client library reports every refused connection while the server starts.
        jack_set_error_function ([] (const char*) {});
        jack_set_info_function ([] (const char*) {});

        std::string tmpl = (fs::temp_directory_path() / "lumeris-jalv-XXXXXX").string();
        if (::mkdtemp (tmpl.data()) == nullptr)
        {
            failure = "no temporary folder";
            return false;
        }
        tmp = tmpl;
        fs::create_directories (tmp / "home" / ".lv2");
        fs::create_directory_symlink (fs::path (LUMERIS_LV2_BUNDLE), tmp / "home" / ".lv2" / "Lumeris.lv2");

        server = "lumeris-test-" + std::to_string (::getpid()) + "-"
                 + std::to_string (Clock::now().time_since_epoch().count() % 1000000007);
        env = { "HOME=" + (tmp / "home").string(), "JACK_DEFAULT_SERVER=" + server, "JACK_NO_AUDIO_RESERVATION=1" };

        if (! jackServer.start ({ jackd, "--no-realtime", "-n", server, "-d", "dummy", "-r", std::to_string (kRate),
                                  "-p", std::to_string (kPeriod) },
                                env, tmp / "jackd.log", false))
        {
            failure = "jackd did not start";
            return false;
        }
        waitFor ([&] { return jackServer.running() && (firstClient = openClient (firstClientName, server)) != nullptr; },
                 std::chrono::seconds (10));
        if (firstClient != nullptr)
            return true;
        const bool died = ! jackServer.running();
        jackServer.stop();
        (died ? unavailable : failure) = (died ? "this environment cannot run a JACK server: "
                                               : "the JACK server did not accept clients within 10 s: ")
                                         + readFile (tmp / "jackd.log");
        return false;
    }
};

TEST (JalvHost, PassesASignalThroughTheLV2OnAJackDummyServer)
{
    const std::string jackd = findProgram ("jackd"), jalv = findProgram ("jalv"), stdbuf = findProgram ("stdbuf");
    if (jackd.empty() || jalv.empty() || stdbuf.empty())
        GTEST_SKIP() << "jackd or jalv is not installed (scripts/install-deps installs jackd2 and jalv)";

    JackSession session;
    if (! session.start (jackd, "lumeris_play"))
    {
        if (! session.unavailable.empty())
            GTEST_SKIP() << session.unavailable;
        FAIL() << session.failure;
    }
    const fs::path& tmp = session.tmp;
    const auto& env = session.env;
    jack_client_t* playerClient = std::exchange (session.firstClient, nullptr);

    Child host;
    // Line-buffered, so its printout reaches the log even when it is stopped.
    ASSERT_TRUE (host.start ({ stdbuf, "-oL", jalv, "-n", "lumeris_inst", LUMERIS_LV2_URI }, env, tmp / "jalv.log", true));
    const bool portsUp = waitFor ([&] {
        return ! host.running() || jack_port_by_name (playerClient, "lumeris_inst:audio_out_2") != nullptr;
    }, std::chrono::seconds (15));
    if (! portsUp || ! host.running())
    {
        jack_client_close (playerClient);
        FAIL() << "jalv did not bring up the plug-in's ports: " << host.log();
    }

    // The signal: 0.1 s of silence, 0.8 s of tone (500 Hz left, 700 Hz right), 0.1 s of silence.
    const size_t length = kRate, toneStart = kRate / 10, toneEnd = kRate * 9 / 10;
    std::vector<float> signal[2] = { std::vector<float> (length, 0.0f), std::vector<float> (length, 0.0f) };
    for (size_t i = toneStart; i < toneEnd; ++i)
    {
        const double t = static_cast<double> (i - toneStart) / kRate;
        signal[0][i] = static_cast<float> (0.3 * std::sin (2.0 * M_PI * 500.0 * t));
        signal[1][i] = static_cast<float> (0.3 * std::sin (2.0 * M_PI * 700.0 * t));
    }
    const size_t recordLength = length + kPeriod;

    Player player;
    player.client = playerClient;
    Recorder recorder;
    recorder.client = openClient ("lumeris_record", session.server);
    ASSERT_NE (recorder.client, nullptr);
    for (int ch = 0; ch < 2; ++ch)
    {
        player.signal[ch] = &signal[ch];
        player.ports[ch] = jack_port_register (player.client, ("out_" + std::to_string (ch + 1)).c_str(),
                                               JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        recorder.ports[ch] = jack_port_register (recorder.client, ("in_" + std::to_string (ch + 1)).c_str(),
                                                 JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        recorder.recorded[ch].assign (recordLength, 0.0f);
    }
    recorder.written.assign (recordLength, 0);
    jack_set_process_callback (player.client, &Player::process, &player);
    jack_set_process_callback (recorder.client, &Recorder::process, &recorder);
    ASSERT_EQ (jack_activate (player.client), 0);
    ASSERT_EQ (jack_activate (recorder.client), 0);
    for (int ch = 1; ch <= 2; ++ch)
    {
        const auto n = std::to_string (ch);
        EXPECT_EQ (jack_connect (player.client, ("lumeris_play:out_" + n).c_str(), ("lumeris_inst:audio_in_" + n).c_str()), 0);
        EXPECT_EQ (jack_connect (player.client, ("lumeris_inst:audio_out_" + n).c_str(), ("lumeris_record:in_" + n).c_str()), 0);
    }

    // Start half a second from now, on the same frame for both clients. A
    // loaded machine can make the dummy driver skip a cycle (an xrun), which
    // leaves a gap in the recording: such a pass is run again, at most five times.
    bool finished = false, complete = false;
    for (int attempt = 0; attempt < 5 && ! complete; ++attempt)
    {
        player.armed = false;
        recorder.armed = false;
        // A callback that began before the disarm ends, and a whole one runs disarmed, before
        // the buffers are reset under them.
        const uint64_t playerCycles = player.cycles.load(), recorderCycles = recorder.cycles.load();
        ASSERT_TRUE (waitFor ([&] { return player.cycles.load() >= playerCycles + 2 && recorder.cycles.load() >= recorderCycles + 2; },
                              std::chrono::seconds (10)))
            << "JACK stopped calling the test's clients";
        std::fill (recorder.written.begin(), recorder.written.end(), uint8_t { 0 });
        recorder.lastFrame = -1;
        const jack_nframes_t start = jack_frame_time (player.client) + kRate / 2;
        player.start = start;
        recorder.start = start;
        player.armed = true;
        recorder.armed = true;
        finished = waitFor ([&] { return recorder.lastFrame.load() == static_cast<int64_t> (recordLength) - 1; },
                            std::chrono::seconds (15));
        recorder.armed = false;
        complete = finished && std::all_of (recorder.written.begin(), recorder.written.end(),
                                            [] (uint8_t w) { return w == 1; });
    }

    jack_deactivate (recorder.client);
    jack_deactivate (player.client);
    jack_client_close (recorder.client);
    jack_client_close (player.client);
    const std::string hostLog = host.log();
    host.stop();
    session.jackServer.stop();

    ASSERT_TRUE (finished) << "the recording did not complete; jalv: " << hostLog;
    // The right length: every frame recorded exactly once.
    ASSERT_TRUE (complete) << "every pass had frames missing or repeated (xruns)";

    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        const auto& in = signal[ch];
        const auto& out = recorder.recorded[ch];
        // Not silent, and no louder than a few dB above the input.
        const double inRms = rmsDb (in, toneStart, toneEnd), outRms = rmsDb (out, toneStart + kRate / 10, toneEnd);
        EXPECT_GT (outRms, inRms - 6.0);
        EXPECT_LT (outRms, inRms + 6.0);
        // Nothing comes out before the latency: the silence before the tone
        // stays far below it, up to the first latency-shifted frame.
        EXPECT_LT (rmsDb (out, 0, toneStart + kLatency), inRms - 40.0);
        // The tone comes back shifted by at least the latency (the wow's own
        // delay adds a little more), and not by more than a few milliseconds.
        const int lag = static_cast<int> (onset (out, 0, 0.01f)) - static_cast<int> (onset (in, 0, 0.01f));
        std::printf ("channel %d: output RMS %.1f dBFS (input %.1f), tone shifted by %d frames\n", ch, outRms, inRms, lag);
        EXPECT_GE (lag, kLatency);
        EXPECT_LE (lag, kRate / 50);
        // The tone ends: the tail after it dies away.
        EXPECT_LT (rmsDb (out, toneEnd + kRate / 20, length), inRms - 40.0);
    }
}

// The plug-in's editor window in jalv.gtk3, on a virtual X server of the test's own (no window
// manager), seen through the window system as GTK sees it.
struct JalvScreen
{
    Display* display = nullptr;
    ~JalvScreen()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // The plug-in's window, once mapped: the one whose size hints give a user-given position
    // (JUCE's, which GTK's windows do not claim; Qt's child windows do) and a base size (the
    // editor's own, which no toolkit's window of the hosts declares).
    Window pluginWindow() const { return find (DefaultRootWindow (display)); }

    Window find (Window w) const
    {
        XSizeHints hints {};
        long supplied = 0;
        XWindowAttributes a {};
        if (XGetWMNormalHints (display, w, &hints, &supplied) != 0 && (hints.flags & USPosition) != 0
            && (hints.flags & PBaseSize) != 0
            && XGetWindowAttributes (display, w, &a) != 0 && a.map_state == IsViewable)
            return w;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree (display, w, &root, &parent, &children, &count) != 0)
        {
            for (unsigned i = 0; i < count && found == 0; ++i)
                found = find (children[i]);
            if (children != nullptr)
                XFree (children);
        }
        return found;
    }

    int width (Window w) const
    {
        XWindowAttributes a {};
        return XGetWindowAttributes (display, w, &a) != 0 ? a.width : 0;
    }

    // The window of the host's that holds `w` (the root's child).
    Window topLevel (Window w) const
    {
        for (;;)
        {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
                return 0;
            if (children != nullptr)
                XFree (children);
            if (parent == root)
                return w;
            w = parent;
        }
    }

    // The editor's GL window inside the plug-in's window, mapped: the editor is up.
    bool drawsWithOpenGL (Window w) const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        bool mapped = false;
        if (XQueryTree (display, w, &root, &parent, &children, &count) != 0)
        {
            for (unsigned i = 0; i < count; ++i)
            {
                XWindowAttributes a {};
                mapped = mapped || (XGetWindowAttributes (display, children[i], &a) != 0 && a.map_state == IsViewable);
            }
            if (children != nullptr)
                XFree (children);
        }
        return mapped;
    }

    // Whether the window shows more than one colour around a point (the editor has drawn there).
    bool drawnAround (Window w, int x, int y) const
    {
        XImage* image = XGetImage (display, w, x - 10, y - 10, 20, 20, AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        const unsigned long first = XGetPixel (image, 0, 0);
        bool varied = false;
        for (int j = 0; j < 20 && ! varied; ++j)
            for (int i = 0; i < 20 && ! varied; ++i)
                varied = XGetPixel (image, i, j) != first;
        XDestroyImage (image);
        return varied;
    }

    // Where the window's top left corner is on the screen.
    std::pair<int, int> placeOnScreen (Window w) const
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates (display, w, DefaultRootWindow (display), 0, 0, &rootX, &rootY, &child);
        return { rootX, rootY };
    }

    // The first 32-bit item of a window's property, 0 when it has none.
    unsigned long windowProperty (Window w, Atom property) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        unsigned long value = 0;
        if (XGetWindowProperty (display, w, property, 0, 1, False, AnyPropertyType, &type, &format, &items, &after, &data) == Success
            && data != nullptr)
        {
            if (format == 32 && items > 0)
                value = *reinterpret_cast<unsigned long*> (data);
            XFree (data);
        }
        return value;
    }

    Window parentOf (Window w) const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree (children);
        return parent;
    }

    // The host's own window holding `w`: the one a window manager manages (it carries WM_STATE,
    // normal: 1), or without one the root's child.
    Window hostWindow (Window w) const
    {
        const Atom wmState = XInternAtom (display, "WM_STATE", False);
        for (Window at = w; at != 0 && at != DefaultRootWindow (display); at = parentOf (at))
            if (windowProperty (at, wmState) != 0)
                return at;
        return topLevel (w);
    }

    // Where `w`'s top left corner lies in `outer`.
    std::pair<int, int> placeIn (Window w, Window outer) const
    {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, w, outer, 0, 0, &x, &y, &child);
        return { x, y };
    }

    // Moves the pointer off every window (to the screen's bottom right corner) and waits until
    // no tooltip shows: one left from the last click can cover the next click's point.
    bool pointerAway() const
    {
        const Screen* s = DefaultScreenOfDisplay (display);
        XTestFakeMotionEvent (display, -1, WidthOfScreen (s) - 1, HeightOfScreen (s) - 1, CurrentTime);
        XFlush (display);
        return waitFor ([&] { return topLevelNamed ("tooltip") == 0; }, std::chrono::seconds (10));
    }

    // The window's size in pixels.
    std::pair<int, int> size (Window w) const
    {
        XWindowAttributes a {};
        return XGetWindowAttributes (display, w, &a) != 0 ? std::make_pair (a.width, a.height) : std::make_pair (0, 0);
    }

    // A mapped window of the root (a host's window, a menu) with the given name, or 0.
    Window topLevelNamed (const std::string& name) const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) != 0)
        {
            for (unsigned i = 0; i < count && found == 0; ++i)
            {
                // The name's bytes as they are (JUCE names its windows in UTF-8, GTK in Latin-1).
                XTextProperty property {};
                XWindowAttributes a {};
                if (XGetWMName (display, children[i], &property) != 0 && property.value != nullptr)
                {
                    const std::string windowName (reinterpret_cast<const char*> (property.value), property.nitems);
                    if (name == windowName && XGetWindowAttributes (display, children[i], &a) != 0 && a.map_state == IsViewable)
                        found = children[i];
                    XFree (property.value);
                }
            }
            if (children != nullptr)
                XFree (children);
        }
        return found;
    }

    // The keyboard focus to the window, as a window manager would give it on a click.
    void focus (Window w) const
    {
        XSetInputFocus (display, w, RevertToParent, CurrentTime);
        XSync (display, False);
    }

    // Keys typed into the window, which is given the keyboard focus first (there is no
    // window manager to give it) unless a window manager runs. Lower-case letters, digits and
    // Return only.
    void type (Window w, const std::string& text, bool thenReturn, bool giveFocus = true) const
    {
        if (giveFocus)
            focus (w);
        auto press = [&] (KeySym sym) {
            const auto code = XKeysymToKeycode (display, sym);
            XTestFakeKeyEvent (display, code, True, CurrentTime);
            XTestFakeKeyEvent (display, code, False, CurrentTime);
            XFlush (display);
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        };
        for (const char c : text)
            press (c >= '0' && c <= '9' ? static_cast<KeySym> (XK_0 + (c - '0')) : static_cast<KeySym> (XK_a + (c - 'a')));
        if (thenReturn)
            press (XK_Return);
    }

    // A click at a point of the window, in its own pixels.
    void click (Window w, int x, int y) const
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates (display, w, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent (display, -1, rootX, rootY, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
    }
};

// Sends a control change (controller 7, channel 1) from a JACK MIDI output, in the middle of
// the next cycle after it was asked for.
struct ControlChangeSender
{
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::atomic<int> pending { -1 }; // the value to send, -1 for none
    std::atomic<int> controller { 7 };
    std::atomic<uint64_t> sent { 0 };

    static int process (jack_nframes_t n, void* arg)
    {
        auto& self = *static_cast<ControlChangeSender*> (arg);
        void* buffer = jack_port_get_buffer (self.port, n);
        jack_midi_clear_buffer (buffer);
        const int value = self.pending.exchange (-1);
        if (value >= 0)
        {
            if (auto* data = jack_midi_event_reserve (buffer, n / 2, 3))
            {
                data[0] = 0xB0;
                data[1] = static_cast<jack_midi_data_t> (self.controller.load());
                data[2] = static_cast<jack_midi_data_t> (value);
            }
            self.sent.fetch_add (1);
        }
        return 0;
    }

    ~ControlChangeSender()
    {
        if (client != nullptr)
        {
            jack_deactivate (client);
            jack_client_close (client);
        }
    }
};

// The values jalv's dump (-d) shows the plug-in sending its UI for one parameter, in order.
std::vector<float> dumpedValues (const std::string& log, const std::string& parameterUri)
{
    std::vector<float> values;
    const std::string property = "patch:property <" + parameterUri + "> ;";
    for (auto at = log.find (property); at != std::string::npos; at = log.find (property, at + 1))
    {
        const auto value = log.find ("patch:value \"", at);
        if (value != std::string::npos)
            values.push_back (std::strtof (log.c_str() + value + 13, nullptr));
    }
    return values;
}

// The plug-in's saved state in an LV2 state folder: JUCE's LV2 wrapper stores it as one
// string, the state's bytes in JUCE's base-64 form ("<size>.<characters>", six bits per
// character, lowest bits first).
std::string savedPluginState (const fs::path& stateTtl)
{
    const auto ttl = readFile (stateTtl);
    const auto key = ttl.find (":StateString> \"");
    if (key == std::string::npos)
        return {};
    const auto begin = ttl.find ('"', key) + 1, end = ttl.find ('"', begin);
    const auto text = ttl.substr (begin, end - begin);
    const auto dot = text.find ('.');
    if (dot == std::string::npos)
        return {};
    const size_t size = std::strtoul (text.c_str(), nullptr, 10);
    static const std::string table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    std::string bytes (size, '\0');
    for (size_t i = dot + 1, bit = 0; i < text.size(); ++i, bit += 6)
    {
        const auto value = table.find (text[i]);
        for (size_t k = 0; k < 6 && value != std::string::npos; ++k)
            if ((value >> k) & 1u)
                if (const auto at = (bit + k) >> 3; at < size)
                    bytes[at] = static_cast<char> (bytes[at] | (1 << ((bit + k) & 7)));
    }
    return bytes;
}

// One of jalv's GUI front ends (jalv.gtk3 unless a test asks for another) showing the plug-in's
// editor on a virtual X server of the test's own and a JACK dummy server, both started here;
// without a window manager unless a test asks for openbox.
class JalvEditorHost : public ::testing::Test
{
protected:
    std::string hostProgram = "jalv.gtk3";
    bool withWindowManager = false;
    std::string jalv, stdbuf;
    JackSession session;
    Child xServer;
    Child windowManager;
    JalvScreen screen;
    std::vector<std::string> env;
    Child host;
    Window plugin = 0;

    void SetUp() override
    {
        const std::string jackd = findProgram ("jackd"), xvfb = findProgram ("Xvfb");
        const std::string openbox = withWindowManager ? findProgram ("openbox") : std::string ("-");
        jalv = findProgram (hostProgram);
        stdbuf = findProgram ("stdbuf");
        if (jackd.empty() || jalv.empty() || stdbuf.empty() || xvfb.empty() || openbox.empty())
            GTEST_SKIP() << "jackd, " << hostProgram << ", Xvfb or openbox is not installed (scripts/install-deps installs them)";

        if (! session.start (jackd, "lumeris_probe"))
        {
            if (! session.unavailable.empty())
                GTEST_SKIP() << session.unavailable;
            FAIL() << session.failure;
        }
        // The X server writes the display it took to its output.
        ASSERT_TRUE (xServer.start ({ xvfb, "-displayfd", "1", "-screen", "0", "1920x1200x24", "-nolisten", "tcp" },
                                    session.env, session.tmp / "xvfb.log", false));
        std::string displayName;
        waitFor ([&] {
            std::stringstream lines (xServer.log());
            for (std::string line; std::getline (lines, line);)
                if (! line.empty() && line.find_first_not_of ("0123456789") == std::string::npos)
                    displayName = ":" + line;
            return ! displayName.empty() || ! xServer.running();
        }, std::chrono::seconds (10));
        ASSERT_FALSE (displayName.empty()) << "Xvfb did not start: " << xServer.log();

        // Windows come and go while the test looks through them (menus, GTK's own): a query
        // about one that is gone fails (the call returns 0) rather than ending the process.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        screen.display = XOpenDisplay (displayName.c_str());
        ASSERT_NE (screen.display, nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        if (! XTestQueryExtension (screen.display, &event, &error, &major, &minor))
            GTEST_SKIP() << "the X server offers no XTest";
        env = session.env;
        env.push_back ("DISPLAY=" + displayName);
        // The editor's preferences in the session's home, wherever the test's own are.
        env.push_back ("XDG_CONFIG_HOME=" + (session.tmp / "home" / ".config").string());

        if (withWindowManager)
        {
            ASSERT_TRUE (windowManager.start ({ openbox, "--sm-disable" }, env, session.tmp / "openbox.log", false));
            // It has taken the screen once the root window names it (a window of its own).
            const Atom check = XInternAtom (screen.display, "_NET_SUPPORTING_WM_CHECK", False);
            ASSERT_TRUE (waitFor ([&] { return ! windowManager.running() || screen.windowProperty (DefaultRootWindow (screen.display), check) != 0; },
                                  std::chrono::seconds (10)) && windowManager.running())
                << "openbox did not start: " << windowManager.log();
        }
    }

    void TearDown() override
    {
        host.stop();
        windowManager.stop();
    }

    // A JACK client of the test's whose MIDI output feeds the host's MIDI input.
    void connectSender (ControlChangeSender& sender, const std::string& clientName, const std::string& hostName)
    {
        sender.client = openClient (clientName.c_str(), session.server);
        ASSERT_NE (sender.client, nullptr);
        sender.port = jack_port_register (sender.client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        ASSERT_NE (sender.port, nullptr);
        jack_set_process_callback (sender.client, &ControlChangeSender::process, &sender);
        ASSERT_EQ (jack_activate (sender.client), 0);
        ASSERT_NE (jack_port_by_name (sender.client, (hostName + ":midi_in").c_str()), nullptr) << "the LV2 has no MIDI input";
        ASSERT_EQ (jack_connect (sender.client, (clientName + ":out").c_str(), (hostName + ":midi_in").c_str()), 0);
    }

    // MIDI learn on: the banner's MIDI item (at 190, 386), then the last item of its menu. The
    // editor may let a click made right after it opened pass: the item is clicked again then. A
    // menu takes no click in its first moments (JUCE's menus ignore a button released within a
    // quarter of a second of their opening, on the menu's own clock): the item is clicked until
    // the menu has closed.
    void turnMidiLearnOn()
    {
        Window menu = 0;
        for (int attempt = 0; attempt < 3 && menu == 0; ++attempt)
        {
            screen.click (plugin, 190, 386);
            waitFor ([&] { return (menu = screen.topLevelNamed ("menu")) != 0; }, std::chrono::seconds (5));
        }
        ASSERT_NE (menu, 0u) << "the MIDI menu did not open";
        bool menuClosed = false;
        for (int attempt = 0; attempt < 20 && ! menuClosed; ++attempt)
        {
            if (const Window open = screen.topLevelNamed ("menu"); open != 0)
            {
                const auto [menuWidth, menuHeight] = screen.size (open);
                screen.click (open, menuWidth / 2, menuHeight - 11);
            }
            menuClosed = waitFor ([&] { return screen.topLevelNamed ("menu") == 0; }, std::chrono::seconds (1));
        }
        ASSERT_TRUE (menuClosed) << "the MIDI menu's last item took no click";
    }

    // Starts the host with the given options (in the session's folder) and waits until the
    // editor is up at the given window scale (the advanced pane closed) and has drawn its first
    // frame.
    void startHost (std::vector<std::string> options, float scale = 1.0f)
    {
        std::vector<std::string> args { stdbuf, "-oL", "-eL", jalv };
        args.insert (args.end(), options.begin(), options.end());
        args.push_back (LUMERIS_LV2_URI);
        ASSERT_TRUE (host.start (args, env, session.tmp / "jalv.log", true, session.tmp));
        ASSERT_TRUE (waitFor ([&] {
            plugin = screen.pluginWindow();
            return ! host.running() || (plugin != 0 && screen.drawsWithOpenGL (plugin));
        }, std::chrono::seconds (20)) && host.running())
            << hostProgram << " did not show the editor: " << host.log();
        ASSERT_EQ (screen.width (plugin), static_cast<int> (546 * scale))
            << "the editor opens at " << scale * 100.0f << " % with the advanced pane closed";
        // The advanced-pane button of the task column (40 x 40 at 495, 276 at 100 %), once drawn.
        ASSERT_TRUE (waitFor ([&] {
            return screen.drawnAround (plugin, static_cast<int> (std::lround (515 * scale)), static_cast<int> (std::lround (296 * scale)));
        }, std::chrono::seconds (20))) << "the editor drew no frame";
    }

    // The editor's window scale stored as the user's preference, read when the editor opens.
    void storeWindowScale (int percent)
    {
        const auto folder = session.tmp / "home" / ".config";
        fs::create_directories (folder);
        std::ofstream (folder / "com.example.drovane.7416.json") << "{ \"UIScale\": " << percent << " }\n";
    }

    // Waits until the editor has stayed in one place for a while: GTK lays a resized window out
    // again, moving the editor in it.
    bool editorSettled()
    {
        return waitFor ([&] {
            const auto before = screen.placeOnScreen (plugin);
            std::this_thread::sleep_for (std::chrono::milliseconds (500));
            return screen.placeOnScreen (plugin) == before;
        }, std::chrono::seconds (15));
    }
};

// jalv.gtk3 without a window manager.
class JalvGtk : public JalvEditorHost
{
};

// The editor has the sizes it picks (pane and zoom), and GTK hosts read them off its window:
// opening the advanced pane makes jalv.gtk3 grow its window to the editor's new width without
// complaining that the minimum width exceeds the natural one, and closing it again leaves the
// editor at its own width rather than stretched over the empty pane.
TEST_F (JalvGtk, HostFollowsTheEditorsWidthAsTheAdvancedPaneOpensAndCloses)
{
    startHost ({ "-n", "--jack-name=lumeris_ui" });

    screen.click (plugin, 515, 296);
    EXPECT_TRUE (waitFor ([&] { return screen.width (plugin) == 876; }, std::chrono::seconds (15)))
        << "the editor did not open its advanced pane: " << screen.width (plugin) << " px wide";
    EXPECT_TRUE (waitFor ([&] { return screen.width (screen.topLevel (plugin)) >= 876; }, std::chrono::seconds (15)))
        << "jalv's window did not grow to show the advanced pane";
    EXPECT_EQ (host.log().find ("natural size must be >= min size"), std::string::npos) << host.log();

    // GTK lays its grown window out again after growing it, moving the editor in it: the
    // second click waits until the editor has stayed in one place for a while.
    EXPECT_TRUE (waitFor ([&] {
        const auto before = screen.placeOnScreen (plugin);
        std::this_thread::sleep_for (std::chrono::milliseconds (500));
        return screen.placeOnScreen (plugin) == before && screen.drawnAround (plugin, 515, 296);
    }, std::chrono::seconds (15))) << "the editor did not settle in jalv's grown window";
    screen.click (plugin, 515, 296);
    EXPECT_TRUE (waitFor ([&] { return screen.width (plugin) == 546; }, std::chrono::seconds (15)))
        << "closing the advanced pane left the editor " << screen.width (plugin) << " px wide";
    EXPECT_EQ (host.log().find ("natural size must be >= min size"), std::string::npos) << host.log();
}

// MIDI reaches the LV2 on an input of its own (the control port takes the song position; one
// port for both gets an audio track's plug-in neither in Ardour): a controller sent there is
// learned by the focused control while MIDI learn is on, moves its parameter from then on, and
// the assignment is part of the state the host saves.
TEST_F (JalvGtk, ControlChangeOnTheMidiInputIsLearnedAndMovesTheParameter)
{
    startHost ({ "-d", "--jack-name=lumeris_midi" });

    ControlChangeSender sender;
    ASSERT_NO_FATAL_FAILURE (connectSender (sender, "lumeris_cc", "lumeris_midi"));
    ASSERT_NO_FATAL_FAILURE (turnMidiLearnOn());
    // Amount (parameter 6) takes the focus: a click on its slider's value box, in the window
    // that has the keyboard focus (JUCE gives a control the focus only then).
    screen.focus (plugin);
    screen.click (plugin, 202, 225);
    std::this_thread::sleep_for (std::chrono::milliseconds (500));

    const std::string amount = std::string (LUMERIS_LV2_URI) + ":p06";
    auto sendAndExpect = [&] (int value, float expected, std::chrono::milliseconds timeout) {
        const auto before = sender.sent.load();
        sender.pending = value;
        EXPECT_TRUE (waitFor ([&] { return sender.sent.load() > before; }, std::chrono::seconds (5)));
        return waitFor ([&] {
            const auto values = dumpedValues (host.log(), amount);
            return ! values.empty() && std::abs (values.back() - expected) < 1e-3f;
        }, timeout);
    };
    // The first controller message once Amount has the focus is learned and applied (the
    // editor takes the click and the focus on its own time: the message is sent again until
    // then, an unmapped controller changes nothing); the next one moves Amount again.
    bool learned = false;
    for (int attempt = 0; attempt < 10 && ! learned; ++attempt)
        learned = sendAndExpect (127, 1.0f, std::chrono::seconds (2));
    EXPECT_TRUE (learned) << "controller 7 was not learned by Amount: " << host.log();
    EXPECT_TRUE (sendAndExpect (0, 0.0f, std::chrono::seconds (10))) << "controller 7 does not move Amount: " << host.log();

    // The host saves the state (File, Save As..., a folder name): the map is in it.
    screen.click (screen.topLevel (plugin), 20, 12);
    Window fileMenu = 0;
    ASSERT_TRUE (waitFor ([&] {
        fileMenu = screen.topLevelNamed ("jalv.gtk3");
        return fileMenu != 0 && fileMenu != screen.topLevel (plugin);
    }, std::chrono::seconds (10))) << "jalv's File menu did not open";
    screen.click (fileMenu, 40, 12);
    Window dialog = 0;
    ASSERT_TRUE (waitFor ([&] { return (dialog = screen.topLevelNamed ("Save State")) != 0; }, std::chrono::seconds (10)))
        << "jalv's Save State dialog did not open";
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    const auto stateTtl = session.tmp / "learned" / "state.ttl";
    screen.type (dialog, "learned", true);
    for (int i = 0; i < 3 && ! waitFor ([&] { return fs::exists (stateTtl); }, std::chrono::seconds (3)); ++i)
        screen.type (dialog, "", true);
    ASSERT_TRUE (fs::exists (stateTtl)) << "jalv saved no state";
    const auto state = savedPluginState (stateTtl);
    // The state's document follows JUCE's 8-byte binary header.
    EXPECT_NE (state.find ("MidiMap=\"[[[1,7],6]]\""), std::string::npos) << state.substr (std::min<size_t> (8, state.size()));
}

// A zoom step changes the editor's size, and the host is asked for the new size: jalv.gtk3's
// window follows the editor in both directions, to larger and to smaller sizes. A host sees a
// window it may not resize only where it looks (the manifest): a resizable GTK window grows
// but never shrinks. The editor's window never declares a minimum size: suil's GTK 2 socket
// (Ardour's) keeps the first minimum it finds as its size request for good, so Ardour's
// window could not follow at all (GTK 3's socket, jalv.gtk3's, has no such step).
TEST_F (JalvGtk, HostWindowFollowsTheEditorsZoom)
{
    startHost ({ "-n", "--jack-name=lumeris_zoom" });
    const Window hostWindow = screen.topLevel (plugin);
    ASSERT_EQ (screen.size (hostWindow), std::make_pair (546, 398));

    struct Step
    {
        const char* name;
        bool larger; // the footer's "+" (at 467, 386 at 100 %), or its "-" (at 443, 386)
        int width, height;
    };
    const Step steps[] = {
        { "100 % to 120 %", true, 655, 477 },
        { "120 % to 100 %", false, 546, 398 },
        { "100 % to 80 %", false, 436, 317 },
        { "80 % to 100 %", true, 546, 398 },
    };
    float scale = 1.0f;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        ASSERT_TRUE (editorSettled());
        const int x = step.larger ? 467 : 443;
        screen.click (plugin, static_cast<int> (std::lround (x * scale)), static_cast<int> (std::lround (386 * scale)));
        const auto wanted = std::make_pair (step.width, step.height);
        ASSERT_TRUE (waitFor ([&] { return screen.size (plugin) == wanted; }, std::chrono::seconds (15)))
            << "the editor is " << screen.size (plugin).first << " x " << screen.size (plugin).second;
        EXPECT_TRUE (waitFor ([&] { return screen.size (hostWindow) == wanted; }, std::chrono::seconds (15)))
            << "jalv's window is " << screen.size (hostWindow).first << " x " << screen.size (hostWindow).second;
        XSizeHints hints {};
        long supplied = 0;
        ASSERT_NE (XGetWMNormalHints (screen.display, plugin, &hints, &supplied), 0);
        EXPECT_EQ (hints.flags & PMinSize, 0) << "the editor's window declares a minimum size of "
                                               << hints.min_width << " x " << hints.min_height;
        scale = static_cast<float> (step.width) / 546.0f;
    }
    EXPECT_EQ (host.log().find ("natural size must be >= min size"), std::string::npos) << host.log();
}

// jalv.gtk3 under openbox.
class JalvGtkUnderOpenbox : public JalvEditorHost
{
protected:
    void SetUp() override
    {
        withWindowManager = true;
        JalvEditorHost::SetUp();
    }
};

} // namespace

// Under a window manager, with clicks and keys alone (nothing gives a window the focus here):
// a click on a control makes it the control that keys and MIDI learn go to, the first click and
// every later one. suil's socket keeps the X focus on jalv's window and takes it back after
// each click, so the plug-in's window loses and regains the focus around every click; on
// regaining it JUCE gave the focus back to the control it had before, so only the first
// clicked control ever got it and every controller in learn mode went to that one.
TEST_F (JalvGtkUnderOpenbox, ClicksFocusEachClickedControlForTypingAndMidiLearn)
{
    startHost ({ "-d", "--jack-name=lumeris_wm" });

    ControlChangeSender sender;
    ASSERT_NO_FATAL_FAILURE (connectSender (sender, "lumeris_wm_cc", "lumeris_wm"));

    const std::string amount = std::string (LUMERIS_LV2_URI) + ":p06", shape = std::string (LUMERIS_LV2_URI) + ":p08";
    const auto lastValue = [&] (const std::string& uri) {
        const auto values = dumpedValues (host.log(), uri);
        return values.empty() ? -1.0f : values.back();
    };
    const auto reaches = [&] (const std::string& uri, float expected, std::chrono::seconds timeout) {
        return waitFor ([&] { return std::abs (lastValue (uri) - expected) < 1e-3f; }, timeout);
    };

    // A typed value: a click on Amount's value box (at 12 %), 5 0 Return.
    screen.click (plugin, 202, 225);
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    screen.type (plugin, "50", true, false);
    EXPECT_TRUE (reaches (amount, 0.5f, std::chrono::seconds (10))) << "the typed value did not reach Amount: " << lastValue (amount);

    ASSERT_NO_FATAL_FAILURE (turnMidiLearnOn());

    // Learning by clicking two controls in turn: each click is followed by a typed value, which
    // shows that the click has been taken (the keys come after it) and where the focus went,
    // and then by a controller, which the clicked control learns. A controller is sent again
    // until it moves the control (an unmapped one changes nothing until it is learned).
    const auto clickAndType = [&] (int x, int y, const std::string& uri, const std::string& digits, float typed) {
        screen.click (plugin, x, y);
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        screen.type (plugin, digits, true, false);
        return reaches (uri, typed, std::chrono::seconds (15));
    };
    const auto learn = [&] (int controller, int value, const std::string& uri, float expected) {
        sender.controller = controller;
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            const auto before = sender.sent.load();
            sender.pending = value;
            waitFor ([&] { return sender.sent.load() > before; }, std::chrono::seconds (5));
            if (reaches (uri, expected, std::chrono::seconds (2)))
                return true;
        }
        return false;
    };
    // Shape's value box (at 0 %), then Amount's track above its value box (at 50 %).
    EXPECT_TRUE (clickAndType (330, 247, shape, "30", 0.3f)) << "a value typed after a click on Shape did not reach it: "
                                                             << lastValue (shape) << ", Amount " << lastValue (amount);
    EXPECT_TRUE (learn (21, 127, shape, 1.0f)) << "controller 21 was not learned by Shape: " << lastValue (shape);
    EXPECT_NEAR (lastValue (amount), 0.5f, 1e-3f) << "controller 21 moved Amount";

    EXPECT_TRUE (clickAndType (202, 120, amount, "20", 0.2f)) << "a value typed after a click on Amount did not reach it: "
                                                              << lastValue (amount) << ", Shape " << lastValue (shape);
    EXPECT_TRUE (learn (22, 0, amount, 0.0f)) << "controller 22 was not learned by Amount, the second control clicked: "
                                                  << lastValue (amount);
    EXPECT_NEAR (lastValue (shape), 1.0f, 1e-3f) << "controller 22 moved Shape, the control clicked before";
}

namespace
{
struct HostCase
{
    const char* program;
    bool openbox;
};

void PrintTo (const HostCase& c, std::ostream* out)
{
    *out << c.program << (c.openbox ? " under openbox" : " without a window manager");
}

std::string hostCaseName (const ::testing::TestParamInfo<HostCase>& info)
{
    std::string name = info.param.program;
    name.erase (std::remove_if (name.begin(), name.end(), [] (char c) { return ! std::isalnum (static_cast<unsigned char> (c)); }),
                name.end());
    return name + (info.param.openbox ? "_openbox" : "_noWindowManager");
}

class JalvHostWindow : public JalvEditorHost, public ::testing::WithParamInterface<HostCase>
{
protected:
    void SetUp() override
    {
        hostProgram = GetParam().program;
        withWindowManager = GetParam().openbox;
        JalvEditorHost::SetUp();
    }
};

// Opened at 200 %, the editor is zoomed through every offered size down to 80 % and back up
// with the footer's buttons, its advanced pane opened and closed on the way, and the host's
// window follows each size both ways: the editor's window keeps the size it asked for, its
// parent in the host shows all of it, and the host's window ends at its right and bottom edges
// (nothing cut off, no empty margin). Qt fixes a window the user may not resize to its first
// size, and fits that first size into two thirds of the screen: jalv.qt5 cut the 200 % editor's
// footer, then kept each later size in a window of the first size. The GTK host follows the
// same walk.
TEST_P (JalvHostWindow, FollowsEveryZoomStepBothWays)
{
    storeWindowScale (200);
    ASSERT_NO_FATAL_FAILURE (startHost ({ "-n", "--jack-name=lumeris_sizes" }, 2.0f));

    enum class Press
    {
        none, // the editor as it opened
        zoomIn, // the footer's "+" (at 467, 386 at 100 %)
        zoomOut, // its "-" (at 443, 386)
        pane // the task column's advanced-pane button (at 515, 296)
    };
    struct Step
    {
        const char* name;
        Press press;
        int width, height;
    };
    const Step steps[] = {
        { "opened at 200 %", Press::none, 1092, 796 },
        { "200 % to 140 %", Press::zoomOut, 764, 556 },
        { "140 % to 120 %", Press::zoomOut, 655, 477 },
        { "120 % to 100 %", Press::zoomOut, 546, 398 },
        { "100 % to 80 %", Press::zoomOut, 436, 317 },
        { "80 % to 100 %", Press::zoomIn, 546, 398 },
        { "advanced pane opened", Press::pane, 876, 398 },
        { "advanced pane closed", Press::pane, 546, 398 },
        { "100 % to 120 %", Press::zoomIn, 655, 477 },
        { "120 % to 140 %", Press::zoomIn, 764, 556 },
        { "140 % to 200 %", Press::zoomIn, 1092, 796 },
    };
    float scale = 2.0f;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        if (step.press != Press::none)
        {
            const auto [x, y] = step.press == Press::zoomIn ? std::make_pair (467, 386)
                              : step.press == Press::zoomOut ? std::make_pair (443, 386)
                                                             : std::make_pair (515, 296);
            ASSERT_TRUE (editorSettled());
            ASSERT_TRUE (screen.pointerAway()) << "a tooltip stayed";
            screen.click (plugin, static_cast<int> (std::lround (x * scale)), static_cast<int> (std::lround (y * scale)));
        }
        const auto wanted = std::make_pair (step.width, step.height);
        ASSERT_TRUE (waitFor ([&] { return screen.size (plugin) == wanted; }, std::chrono::seconds (15)))
            << "the editor is " << screen.size (plugin).first << " x " << screen.size (plugin).second;
        scale = static_cast<float> (step.height) / 398.0f;

        // The host's widget holding the editor's window shows all of it, and the host's window
        // ends where the editor ends.
        const Window holder = screen.parentOf (plugin), window = screen.hostWindow (plugin);
        auto fits = [&] {
            const auto [x, y] = screen.placeIn (plugin, window);
            const auto [w, h] = screen.size (window);
            return screen.size (holder) == wanted && x >= 0 && y >= 0 && w == x + step.width && h == y + step.height;
        };
        EXPECT_TRUE (waitFor (fits, std::chrono::seconds (15)))
            << "the host's widget is " << screen.size (holder).first << " x " << screen.size (holder).second
            << ", its window " << screen.size (window).first << " x " << screen.size (window).second
            << " with the editor at " << screen.placeIn (plugin, window).first << ", " << screen.placeIn (plugin, window).second;
    }
    EXPECT_EQ (host.log().find ("natural size must be >= min size"), std::string::npos) << host.log();
}

INSTANTIATE_TEST_SUITE_P (Hosts, JalvHostWindow,
                          ::testing::Values (HostCase { "jalv.qt5", false }, HostCase { "jalv.qt5", true },
                                             HostCase { "jalv.gtk3", false }, HostCase { "jalv.gtk3", true }),
                          hostCaseName);
} // namespace
