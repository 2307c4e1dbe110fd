// User settings through KVLPrefsEntry: typed reads, identifiers, and a value
// written by one process read by another after synchronize.

#include "PresetTestSupport.h"

#include "framework/KVLPrefsEntry.h"
#include "product/ProductIdentity.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program. spawnSelf walks the array to hand the environment
// on to the child.
extern char** environ;

using juce::KVLPrefsEntry;
using lumeris::test::TempHome;

TEST (PrefsEntry, ApplicationIdentifiers)
{
    EXPECT_EQ (KVLPrefsEntry::applicationId (""), kMakerPreferencesId);
    EXPECT_EQ (KVLPrefsEntry::applicationId ("7416"), kMakerPreferencesId + ".7416");
}

TEST (PrefsEntry, ReadsAreTypedAndSayWhetherTheyFoundAValue)
{
    TempHome home;
    const std::string app = "test.entry.types";
    KVLPrefsEntry missing (app, "Nothing");
    // isValid speaks of the latest read, so it is checked after each one. A key that does not
    // exist reads as 0 or as empty text, which the value alone cannot tell from a stored one.
    EXPECT_EQ (missing.getInt(), 0);
    EXPECT_FALSE (missing.isValid());
    EXPECT_EQ (missing.getString(), "");
    EXPECT_FALSE (missing.isValid());

    KVLPrefsEntry theme (app, "Theme");
    theme.setString ("dark");
    EXPECT_TRUE (theme.isValid());
    // A second object on the same key sees the stored text. Asked for an int it gives 0 and turns
    // invalid; the string read that follows makes it valid again.
    KVLPrefsEntry reader (app, "Theme");
    EXPECT_EQ (reader.getInt(), 0);
    EXPECT_FALSE (reader.isValid());
    EXPECT_EQ (reader.getString(), "dark");
    EXPECT_TRUE (reader.isValid());

    KVLPrefsEntry width (app, "Width");
    width.setInt (-876);
    EXPECT_EQ (width.getInt(), -876);
    EXPECT_TRUE (width.isValid());
    EXPECT_EQ (width.getString(), "");
    EXPECT_FALSE (width.isValid());

    // Long text up to the buffer's limit.
    KVLPrefsEntry longText (app, "Long");
    longText.setString (std::string (8191, 'a'));
    EXPECT_EQ (longText.getString().size(), 8191u);
}

namespace
{
// Starts this test binary again with a filter, and returns the child's pid, or -1 when it cannot
// be started. extraEnv goes in front of the inherited variables.
pid_t spawnSelf (const std::string& filter, const std::vector<std::string>& extraEnv)
{
    const std::string self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    std::vector<std::string> args { self, "--gtest_filter=" + filter };
    std::vector<std::string> env = extraEnv;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back (*e);
    // These arrays point into the strings of args and env, so neither vector may change until
    // posix_spawn has returned.
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    for (auto& e : env)
        envp.push_back (e.data());
    envp.push_back (nullptr);
    pid_t pid = -1;
    return posix_spawn (&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
}
} // namespace

TEST (PrefsEntryChild, WritesAndSynchronizes)
{
    // With the value "One" the child stores "One" under KeyOne. In an ordinary run of the suite
    // the variable is not set and nothing is written.
    const char* value = std::getenv ("LUMERIS_PREFS_CHILD_VALUE");
    if (value == nullptr)
        GTEST_SKIP() << "runs as the child of the cross-process test";
    const std::string app = KVLPrefsEntry::applicationId ("7416");
    KVLPrefsEntry entry (app, std::string ("Key") + value);
    entry.setString (value);
    KVLPrefsEntry::synchronize (app);
}

TEST (PrefsEntry, AnotherProcessSeesTheValueAfterSynchronize)
{
    TempHome home; // HOME and XDG_CONFIG_HOME, inherited by the children
    const std::string app = KVLPrefsEntry::applicationId ("7416");
    KVLPrefsEntry before (app, "KeyOne");
    EXPECT_EQ (before.getString(), ""); // the store is now read in this process

    // Two other processes write one key each; this one writes a third.
    KVLPrefsEntry own (app, "Own");
    // Set before the synchronize, which has to merge it with what the children wrote instead of
    // keeping just one side.
    own.setInt (5);
    for (const char* v : { "One", "Two" })
    {
        const pid_t child = spawnSelf ("PrefsEntryChild.WritesAndSynchronizes", { std::string ("LUMERIS_PREFS_CHILD_VALUE=") + v });
        ASSERT_GT (child, 0);
        int status = 0;
        waitpid (child, &status, 0);
        // A skipped test exits with 0 too, so it is the reads of KeyOne and KeyTwo below that
        // prove the children wrote.
        ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    }
    KVLPrefsEntry one (app, "KeyOne");
    EXPECT_EQ (one.getString(), ""); // not before synchronize
    KVLPrefsEntry::synchronize (app);
    EXPECT_EQ (one.getString(), "One");
    KVLPrefsEntry two (app, "KeyTwo");
    EXPECT_EQ (two.getString(), "Two");
    KVLPrefsEntry mine (app, "Own");
    EXPECT_EQ (mine.getInt(), 5);
    EXPECT_TRUE (home.root.getChildFile ("config").getChildFile (app + ".json").existsAsFile());
}
