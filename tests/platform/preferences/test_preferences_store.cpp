// The preference store stand-in: typed values, numbers that do not fit,
// removal, the file it keeps and merging with what another writer left.

#include "platform/preferences/CFPreferences.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
// Exercises a preference store through its Core Foundation style calls, with each test confined to
// its own temporary folder. The fixture points XDG_CONFIG_HOME there before the test body runs, so
// the JSON files can be prepared and inspected directly beside the API calls. Keys, text values
// and identifiers are held by a small owning wrapper, while numbers and copied values are released
// by hand.
struct Str
{
    explicit Str (const char* t) : ref (CFStringCreateWithCString (kCFAllocatorDefault, t, kCFStringEncodingUTF8)) {}
    ~Str() { CFRelease (ref); }
    CFStringRef ref;
};

struct PreferencesStore : ::testing::Test
{
    // The process id and test name keep simultaneous runs and different tests out of each other's
    // folders. The variable is process-wide, so it has to be set before the body makes its first
    // store call.
    PreferencesStore()
    {
        folder = fs::temp_directory_path() / ("lumeris-prefs-" + std::to_string (::getpid()) + "-"
                                              + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories (folder);
        ::setenv ("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~PreferencesStore() override
    {
        fs::remove_all (folder);
        ::unsetenv ("XDG_CONFIG_HOME");
    }
    // Returns the whole file for an identifier, or an empty string if it cannot be opened.
    std::string fileText (const std::string& id)
    {
        std::ifstream in (folder / (id + ".json"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path folder;
};
} // namespace

TEST_F (PreferencesStore, TextAndNumbersKeepTheirTypes)
{
    Str id ("test.types"), text ("Text"), number ("Number");
    // The accented letter takes two bytes in UTF-8, so this text is 6 bytes long, 7 with the
    // terminator.
    Str value ("h\xc3\xa9llo");
    CFPreferencesSetAppValue (text.ref, value.ref, id.ref);
    const int32_t n = -42;
    CFNumberRef num = CFNumberCreate (kCFAllocatorDefault, kCFNumberIntType, &n);
    CFPreferencesSetAppValue (number.ref, num, id.ref);
    // Released before the value is read back, so the read below depends on the store keeping the
    // number alive or having its own copy.
    CFRelease (num);

    // A Copy call hands its result to the caller, hence the CFRelease once the checks are done.
    // The null assertion comes first because the type query needs a real object.
    CFPropertyListRef t = CFPreferencesCopyAppValue (text.ref, id.ref);
    ASSERT_NE (t, nullptr);
    EXPECT_EQ (CFGetTypeID (t), CFStringGetTypeID());
    char buffer[16] = {};
    EXPECT_TRUE (CFStringGetCString (static_cast<CFStringRef> (t), buffer, sizeof (buffer), kCFStringEncodingUTF8));
    EXPECT_STREQ (buffer, "h\xc3\xa9llo");
    // Four bytes cannot hold the 7 needed, and the call must report failure rather than succeed
    // with shortened text.
    char tiny[4] = {};
    EXPECT_FALSE (CFStringGetCString (static_cast<CFStringRef> (t), tiny, sizeof (tiny), kCFStringEncodingUTF8));
    CFRelease (t);

    CFPropertyListRef v = CFPreferencesCopyAppValue (number.ref, id.ref);
    ASSERT_NE (v, nullptr);
    EXPECT_EQ (CFGetTypeID (v), CFNumberGetTypeID());
    int32_t back = 0;
    EXPECT_TRUE (CFNumberGetValue (static_cast<CFNumberRef> (v), kCFNumberSInt32Type, &back));
    EXPECT_EQ (back, -42);
    CFRelease (v);

    Str missing ("Missing");
    EXPECT_EQ (CFPreferencesCopyAppValue (missing.ref, id.ref), nullptr);
}

TEST_F (PreferencesStore, NumbersThatDoNotFitAnIntAreNotExact)
{
    struct Case
    {
        double value;
        bool exact;
    };
    // 7.5 has a fraction and 3e9 exceeds the int32 maximum of 2147483647, so neither converts
    // exactly. -2147483648 is the int32 minimum and still fits.
    const Case cases[] = { { 7.0, true }, { 7.5, false }, { 3e9, false }, { -2147483648.0, true } };
    for (const auto& k : cases)
    {
        CFNumberRef n = CFNumberCreate (kCFAllocatorDefault, kCFNumberDoubleType, &k.value);
        int32_t out = 1;
        EXPECT_EQ (CFNumberGetValue (n, kCFNumberSInt32Type, &out), k.exact) << k.value;
        CFRelease (n);
    }
    // 2^40 has all of its low 32 bits clear, so plain truncation would give 0; the conversion must
    // return false instead.
    const int64_t big = int64_t { 1 } << 40;
    CFNumberRef n = CFNumberCreate (kCFAllocatorDefault, kCFNumberSInt64Type, &big);
    int32_t out = 0;
    EXPECT_FALSE (CFNumberGetValue (n, kCFNumberSInt32Type, &out));
    CFRelease (n);
}

TEST_F (PreferencesStore, SynchronizeWritesTheFileAndMergesWithWhatIsOnDisk)
{
    Str id ("test.merge"), mine ("Mine"), theirs ("Theirs"), gone ("Gone");
    {
        // The inner scope closes the stream, so the text is on disk before the store is used.
        std::ofstream out (folder / "test.merge.json");
        out << R"({"Theirs": "on disk", "Gone": 1, "Kept": [1, 2]})";
    }
    Str value ("mine");
    CFPreferencesSetAppValue (mine.ref, value.ref, id.ref);
    // A null value asks for the key to be removed.
    CFPreferencesSetAppValue (gone.ref, nullptr, id.ref);
    // Another writer changes the file meanwhile.
    {
        // Opening the stream replaces the old contents. Gone is still present in the new text, so
        // the pending removal has to be applied to what the file holds at synchronisation.
        std::ofstream out (folder / "test.merge.json");
        out << R"({"Theirs": "newer", "Gone": 1, "Kept": [1, 2]})";
    }
    EXPECT_TRUE (CFPreferencesAppSynchronize (id.ref));
    const auto doc = nlohmann::json::parse (fileText ("test.merge"));
    // Mine comes from the pending set, Theirs from the later write, and Kept passes through
    // although no call touched it. Comparing parsed objects ignores key order and spacing.
    EXPECT_EQ (doc, nlohmann::json::parse (R"({"Mine": "mine", "Theirs": "newer", "Kept": [1, 2]})"));

    // A stored value of another kind is neither text nor number.
    Str kept ("Kept");
    CFPropertyListRef k = CFPreferencesCopyAppValue (kept.ref, id.ref);
    ASSERT_NE (k, nullptr);
    EXPECT_NE (CFGetTypeID (k), CFStringGetTypeID());
    EXPECT_NE (CFGetTypeID (k), CFNumberGetTypeID());
    CFRelease (k);
}

TEST_F (PreferencesStore, IdentifiersCannotLeaveTheFolder)
{
    // Used unchanged as a file name, this identifier would resolve to escape.json in the parent
    // folder. The slash becomes an underscore, giving .._escape.json inside the folder.
    Str id ("../escape"), key ("K"), value ("v");
    CFPreferencesSetAppValue (key.ref, value.ref, id.ref);
    EXPECT_TRUE (CFPreferencesAppSynchronize (id.ref));
    EXPECT_TRUE (fs::exists (folder / ".._escape.json"));
    EXPECT_FALSE (fs::exists (folder.parent_path() / "escape.json"));
}
