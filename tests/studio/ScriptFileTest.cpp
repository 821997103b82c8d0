/*
 * Exercises readScriptFile and writeScriptFile on real files in a temporary folder that is made
 * anew for each test and removed afterwards. Both functions report failure as a sentence, in the
 * error field or as the return value, and an empty one means success, so the tests compare whole
 * messages.
 */
#include "studio/ScriptFile.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace Norv {
namespace {

namespace fs = std::filesystem;

class ScriptFileTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable string, which
        // afterwards holds the folder's real name.
        std::string pattern = (fs::temp_directory_path() / "norv-script-file-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    // The stream is a temporary that closes at the end of its statement, so the bytes are in the
    // file before the path is returned.
    fs::path put(const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return folder / name;
    }
    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder;
};

TEST_F(ScriptFileTest, ReadsUtf8AsItIs) {
    const std::string text = "print(\"\xC3\xA4\");\r\n// \xF0\x9D\x84\x9E\n";
    const FileText read = readScriptFile(put("ok.norv", text));
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.text, text);
}

TEST_F(ScriptFileTest, RefusesWhatIsNoScriptWithASentence) {
    // The text before the E9 byte, "real x; // caf", is 14 bytes long, hence offset 14 in the
    // expected message.
    put("latin1.norv", "real x; // caf\xE9\n");
    fs::create_directory(folder / "folder.norv");
    const struct {
        const char* name;
        const char* error;
    } cases[] = {
        {"latin1.norv", "It is not UTF-8 text: the bytes at offset 14 are not a character."},
        {"folder.norv", "It is not a regular file."},
        {"missing.norv", "The file cannot be opened: No such file or directory."},
    };
    for (const auto& c : cases) {
        const FileText read = readScriptFile(folder / c.name);
        EXPECT_EQ(read.error, c.error) << c.name;
        EXPECT_EQ(read.text, "") << c.name;
    }
}

TEST_F(ScriptFileTest, RefusesAFileLongerThanAnyScript) {
    const fs::path path = put("long.norv", "");
    // Resizing gives the length without writing the content: 64 * 1048576 + 1 = 67108865 bytes,
    // one past the limit.
    fs::resize_file(path, (uintmax_t{64} << 20) + 1);
    EXPECT_EQ(readScriptFile(path).error, "It is longer than 64 MiB, more than any script can be.");
}

TEST_F(ScriptFileTest, WritesInFullAndKeepsPermissionsAndLinks) {
    const fs::path target = put("target.norv", "old");
    // A file newly created under the common umask 022 would be readable by others too, so this
    // mode shows whether the old permissions were carried over.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(target, folder / "link.norv");
    EXPECT_EQ(writeScriptFile(folder / "link.norv", "new \xE2\x82\xAC"), "");
    EXPECT_EQ(contents(target), "new \xE2\x82\xAC");
    EXPECT_TRUE(fs::is_symlink(folder / "link.norv"));
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The two entries are the target and the link.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 2) << "no temporary file is left";
}

// A file cannot replace a folder: the rename fails after the text is written, the folder stays
// and the temporary file goes.
TEST_F(ScriptFileTest, AFailedWriteChangesNothing) {
    fs::create_directory(folder / "taken.norv");
    const std::string error = writeScriptFile(folder / "taken.norv", "new");
    // rfind from position 0 matches only at the start, so this checks the prefix and leaves the
    // system's reason open.
    EXPECT_EQ(error.rfind("The file cannot be written: ", 0), 0u) << error;
    EXPECT_TRUE(fs::is_directory(folder / "taken.norv"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
    EXPECT_EQ(writeScriptFile(folder / "no-such-folder" / "x.norv", "x"),
              "The file cannot be written: No such file or directory.");
}

}  // namespace
}  // namespace Norv
