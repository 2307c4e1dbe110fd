// The display tests' launcher (tests/support/shared-display): the commands of
// one run share a server of the asked size one at a time, each finds it as a
// new server, and the servers go with their run.
//
// The launched command is this executable again (LUMERIS_PROBE says what it
// does on the display), so the test sees the server as a test would.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
const char* const markProperty = "LUMERIS_PROBE_MARK";

// The probe: "mark" leaves what a careless test would (a root property, a key
// and a button held down through XTest, the pointer moved, the primary
// selection owned) and ends without undoing it; "report" prints the server's
// state; "hold" reports, then stays connected until the file
// LUMERIS_PROBE_RELEASE exists.
int probe (const std::string& action)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 3;
    const Window root = DefaultRootWindow (display);

    if (action == "mark")
    {
        const Atom mark = XInternAtom (display, markProperty, False);
        const unsigned char value[] = "left";
        XChangeProperty (display, root, mark, XA_STRING, 8, PropModeReplace, value, 4);
        XTestFakeMotionEvent (display, -1, 10, 10, CurrentTime);
        XTestFakeKeyEvent (display, XKeysymToKeycode (display, XStringToKeysym ("Shift_L")), True, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        const Window window = XCreateSimpleWindow (display, root, 0, 0, 10, 10, 0, 0, 0);
        XSetSelectionOwner (display, XA_PRIMARY, window, CurrentTime);
        XSync (display, False);
    }

    char keys[32] = {};
    XQueryKeymap (display, keys);
    int keysDown = 0;
    for (char byte : keys)
        keysDown += __builtin_popcount ((unsigned char) byte);
    Window rootReturn, child;
    int x = 0, y = 0, wx, wy;
    unsigned int mask = 0;
    XQueryPointer (display, root, &rootReturn, &child, &x, &y, &wx, &wy, &mask);
    const Atom mark = XInternAtom (display, markProperty, True);
    int propertyCount = 0;
    Atom* properties = XListProperties (display, root, &propertyCount);
    bool marked = false;
    for (int i = 0; i < propertyCount; ++i)
        marked = marked || (mark != None && properties[i] == mark);
    if (properties != nullptr)
        XFree (properties);

    std::printf ("display=%s pid=%d width=%d height=%d marked=%d keys=%d buttons=%d pointer=%d,%d primary=%d\n",
                 DisplayString (display), (int) getpid(), DisplayWidth (display, DefaultScreen (display)),
                 DisplayHeight (display, DefaultScreen (display)), marked ? 1 : 0, keysDown,
                 (int) (mask & (Button1Mask | Button2Mask | Button3Mask)), x, y,
                 XGetSelectionOwner (display, XA_PRIMARY) != None ? 1 : 0);
    std::fflush (stdout);

    if (action == "hold")
    {
        const char* release = std::getenv ("LUMERIS_PROBE_RELEASE");
        while (release != nullptr && ! fs::exists (release))
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    XCloseDisplay (display);
    return 0;
}

using Report = std::map<std::string, std::string>;

Report parse (const std::string& line)
{
    Report report;
    std::istringstream words (line);
    std::string word;
    while (words >> word)
        if (auto at = word.find ('='); at != std::string::npos)
            report[word.substr (0, at)] = word.substr (at + 1);
    return report;
}

bool alive (pid_t pid)
{
    // A zombie (our own ended child) counts as gone.
    std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
    std::string text;
    std::getline (stat, text);
    const auto close = text.rfind (')');
    return close != std::string::npos && text.size() > close + 2 && text[close + 2] != 'Z';
}

pid_t parentOf (pid_t pid)
{
    std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
    std::string text;
    std::getline (stat, text);
    const auto close = text.rfind (')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields (text.substr (close + 2));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    return parent;
}

bool endsWithin (pid_t pid, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (alive (pid))
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return true;
}

// A folder of launcher state of its own (TMPDIR), so a test neither sees nor
// sweeps the runs of a ctest in progress, and an owner process for the run.
struct LauncherRig : ::testing::Test
{
    fs::path folder;
    pid_t owner = 0;

    void SetUp() override
    {
        char name[] = "/tmp/lumeris-launcher-XXXXXX";
        ASSERT_NE (mkdtemp (name), nullptr);
        folder = name;
        owner = startOwner();
    }

    void TearDown() override
    {
        for (pid_t pid : owners)
            endOwner (pid);
        // A failed test may leave its servers and their keepers: ended here.
        for (pid_t pid : serverPids())
            if (! endsWithin (pid, std::chrono::milliseconds (3000)))
            {
                const pid_t keeper = parentOf (pid);
                std::ifstream cmdline ("/proc/" + std::to_string (keeper) + "/cmdline");
                const std::string text ((std::istreambuf_iterator<char> (cmdline)), {});
                if (keeper > 1 && text.find (folder.string()) != std::string::npos)
                    kill (keeper, SIGKILL);
                kill (pid, SIGTERM);
            }
        fs::remove_all (folder);
    }

    // A process that lives until it is ended: the stand-in for ctest.
    pid_t startOwner()
    {
        const pid_t pid = fork();
        if (pid == 0)
        {
            for (;;)
                pause();
        }
        owners.push_back (pid);
        return pid;
    }

    void endOwner (pid_t pid)
    {
        if (pid > 0 && kill (pid, SIGKILL) == 0)
            waitpid (pid, nullptr, 0);
    }

    std::string command (const std::string& screen, const std::string& action, pid_t ownerPid,
                         const std::string& extra = {}) const
    {
        std::string line = "TMPDIR='" + folder.string() + "' LUMERIS_PROBE=" + action + " " + extra;
        if (ownerPid > 0)
            line += " LUMERIS_DISPLAY_OWNER=" + std::to_string (ownerPid);
        return line + " '" LUMERIS_DISPLAY_LAUNCHER "' " + screen + " '" + self() + "'";
    }

    // Runs the probe through the launcher and returns its report.
    Report run (const std::string& screen, const std::string& action, pid_t ownerPid)
    {
        FILE* out = popen (command (screen, action, ownerPid).c_str(), "r");
        EXPECT_NE (out, nullptr);
        char line[512] = {};
        const bool read = out != nullptr && std::fgets (line, sizeof line, out) != nullptr;
        const int status = out != nullptr ? pclose (out) : -1;
        EXPECT_TRUE (read);
        EXPECT_EQ (status, 0);
        return parse (line);
    }

    // The Xvfb processes the launcher recorded under this rig's folder.
    std::vector<pid_t> serverPids() const
    {
        std::vector<pid_t> pids;
        if (! fs::exists (folder))
            return pids;
        for (const auto& entry : fs::recursive_directory_iterator (folder))
            if (entry.path().extension() == ".server")
            {
                std::ifstream record (entry.path());
                std::string display;
                pid_t pid = 0;
                record >> display >> pid;
                if (pid > 0)
                    pids.push_back (pid);
            }
        return pids;
    }

    static std::string self() { return fs::read_symlink ("/proc/self/exe").string(); }

    std::vector<pid_t> owners;
};

TEST_F (LauncherRig, CommandsOneAfterAnotherShareAServerThatIsNewForEach)
{
    const Report first = run ("1280x800x24", "mark", owner);
    ASSERT_FALSE (first.empty());
    EXPECT_EQ (first.at ("marked"), "1");
    EXPECT_EQ (first.at ("keys"), "1");
    EXPECT_NE (first.at ("buttons"), "0");

    const Report second = run ("1280x800x24", "report", owner);
    ASSERT_FALSE (second.empty());
    EXPECT_EQ (second.at ("display"), first.at ("display")) << "one server for the run";
    EXPECT_EQ (second.at ("marked"), "0") << "root window properties of the last command";
    EXPECT_EQ (second.at ("keys"), "0") << "keys left pressed";
    EXPECT_EQ (second.at ("buttons"), "0") << "buttons left pressed";
    EXPECT_EQ (second.at ("pointer"), "640,400") << "the pointer where a new server has it";
    EXPECT_EQ (second.at ("primary"), "0");
    EXPECT_EQ (serverPids().size(), 1u);
}

TEST_F (LauncherRig, CommandsAtTheSameTimeNeverShareAServer)
{
    const fs::path release = folder / "release";
    FILE* holding = popen (command ("1280x800x24", "hold", owner, "LUMERIS_PROBE_RELEASE='" + release.string() + "'").c_str(), "r");
    ASSERT_NE (holding, nullptr);
    char line[512] = {};
    ASSERT_NE (std::fgets (line, sizeof line, holding), nullptr);
    const Report held = parse (line);

    const Report meanwhile = run ("1280x800x24", "report", owner);
    std::ofstream (release).put ('\n');
    EXPECT_EQ (pclose (holding), 0);
    ASSERT_FALSE (meanwhile.empty());
    EXPECT_NE (meanwhile.at ("display"), held.at ("display"));

    // The held server is free again: the next command takes the first slot.
    EXPECT_EQ (run ("1280x800x24", "report", owner).at ("display"), held.at ("display"));
}

TEST_F (LauncherRig, EachCommandGetsTheScreenSizeItAsksFor)
{
    struct Case { const char* screen; const char* width; const char* height; };
    const Case cases[] = { { "640x480x24", "640", "480" }, { "1920x1080x24", "1920", "1080" },
                           { "640x480x24", "640", "480" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.screen);
        const Report report = run (c.screen, "report", owner);
        ASSERT_FALSE (report.empty());
        EXPECT_EQ (report.at ("width"), c.width);
        EXPECT_EQ (report.at ("height"), c.height);
    }
    EXPECT_EQ (serverPids().size(), 2u);
}

TEST_F (LauncherRig, ServersEndWithTheirRun)
{
    run ("1280x800x24", "report", owner);
    const auto servers = serverPids();
    ASSERT_EQ (servers.size(), 1u);
    EXPECT_TRUE (alive (servers[0]));
    endOwner (owner);
    EXPECT_TRUE (endsWithin (servers[0], std::chrono::milliseconds (3000))) << "the keeper stops the server";
}

TEST_F (LauncherRig, ARunEndedWithItsKeepersIsClearedByTheNextRun)
{
    run ("1280x800x24", "report", owner);
    const auto servers = serverPids();
    ASSERT_EQ (servers.size(), 1u);
    // Killed with everything it started but the server (the keeper is the
    // server's parent).
    const pid_t keeper = parentOf (servers[0]);
    ASSERT_GT (keeper, 1);
    kill (keeper, SIGKILL);
    endOwner (owner);
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    ASSERT_TRUE (alive (servers[0])) << "nothing else stops it";

    const pid_t next = startOwner();
    const Report report = run ("1280x800x24", "report", next);
    ASSERT_FALSE (report.empty());
    EXPECT_TRUE (endsWithin (servers[0], std::chrono::milliseconds (3000)));
}

TEST_F (LauncherRig, ACommandStartedOutsideARunHasAServerOfItsOwn)
{
    // No owner named and not started by ctest.
    const Report report = run ("1280x800x24", "report", 0);
    ASSERT_FALSE (report.empty());
    const auto servers = serverPids();
    ASSERT_EQ (servers.size(), 1u);
    EXPECT_TRUE (endsWithin (servers[0], std::chrono::milliseconds (3000))) << "it ends with the command";
}
} // namespace

int main (int argc, char** argv)
{
    if (const char* action = std::getenv ("LUMERIS_PROBE"))
        return probe (action);
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
