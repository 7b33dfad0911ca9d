// Writing files whole: a file takes its name only once every byte is written, a failure leaves
// whatever was there before and nothing of its own, and two writers never share a temporary.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Files.h"

namespace fs = std::filesystem;
using namespace Orbel;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "huddle-files-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(::mkdtemp(buffer.data()), nullptr);
        root = buffer.data();
    }
    void TearDown() override { fs::remove_all(root); }

    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The names in the folder, hidden ones included.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root;
};

TEST_F(FilesTest, AFileTakesItsNameOnlyWhenWholeAndAFailureLeavesTheOldOne) {
    const std::string path = (root / "report.html").string();
    std::ofstream(path) << "old";
    {
        Files::PendingFile file(path);
        ASSERT_TRUE(file.Write("new page"));
        EXPECT_EQ(Read(path), "old") << "not before it is whole";
        EXPECT_EQ(Names().size(), 2u) << "written beside it under a name of its own";
        // Gone without a commit (a failed write further on): the old file stays, nothing else.
    }
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"report.html"});

    std::string error;
    ASSERT_TRUE(Files::WriteWhole(path, "new page", error)) << error;
    EXPECT_EQ(Read(path), "new page");
    EXPECT_EQ(Names(), std::vector<std::string>{"report.html"});

    // A stream is dropped the same way unless it is closed.
    {
        Files::OutputFile out(path);
        out << "half a";
    }
    EXPECT_EQ(Read(path), "new page");
    Files::OutputFile out(path);
    out << "trace";
    ASSERT_TRUE(out.Close()) << out.Error();
    EXPECT_EQ(Read(path), "trace");
    EXPECT_EQ(Names(), std::vector<std::string>{"report.html"});
}

TEST_F(FilesTest, TwoWritersOfOneFileNeverShareATemporaryAndTheLastCommitWins) {
    const std::string path = (root / "prefs.json").string();
    // What a crashed writer of the old fixed name left: in nobody's way now.
    fs::create_directories(root / "prefs.json.tmp");
    Files::PendingFile first(path), second(path);
    ASSERT_TRUE(first.IsOpen() && second.IsOpen());
    ASSERT_TRUE(first.Write("{\"a\": 1}") && second.Write("{\"b\": 2}"));
    ASSERT_TRUE(second.Commit()) << second.Error();
    ASSERT_TRUE(first.Commit()) << first.Error();
    EXPECT_EQ(Read(path), "{\"a\": 1}");
    std::string error;
    ASSERT_TRUE(Files::WriteAtomically(path, "{}", false, error)) << error;
    EXPECT_EQ(Read(path), "{}");
    EXPECT_EQ(Names(), (std::vector<std::string>{"prefs.json", "prefs.json.tmp"}));
}

TEST_F(FilesTest, DevicesAreWrittenInPlaceAndLinksThroughToTheirFile) {
    std::string error;
    EXPECT_FALSE(Files::WriteWhole("/dev/full", "x", error));
    EXPECT_EQ(error, "/dev/full: No space left on device");
    EXPECT_TRUE(Files::WriteWhole("/dev/null", "x", error)) << error;
    // A descriptor naming a file the caller holds (standard output sent to a file by the shell)
    // is written through, never replaced: the holder keeps writing to the same file.
    const fs::path held = root / "held.txt";
    const int fd = ::open(held.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    struct stat before {}, after {};
    ::fstat(fd, &before);
    EXPECT_TRUE(Files::WriteWhole("/proc/self/fd/" + std::to_string(fd), "through", error)) << error;
    ASSERT_EQ(::stat(held.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Read(held), "through");
    ::close(fd);
    fs::remove(held);

    std::ofstream(root / "target.json") << "old";
    fs::create_symlink("target.json", root / "link.json");
    ASSERT_TRUE(Files::WriteWhole((root / "link.json").string(), "new", error)) << error;
    EXPECT_TRUE(fs::is_symlink(root / "link.json")) << "the link stays a link";
    EXPECT_EQ(Read(root / "target.json"), "new");

    // A folder that is not there: the reason, and nothing made.
    EXPECT_FALSE(Files::WriteWhole((root / "missing" / "x.json").string(), "x", error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.json", "target.json"}));
}

TEST_F(FilesTest, ALiveFileKeepsWhatWasWrittenAsItGoes) {
    const std::string path = (root / "session.rec").string();
    Files::OutputFile out(path, Files::OutputFile::Mode::Live);
    out << "{\"f\": 0}\n";
    out.flush();
    EXPECT_EQ(Read(path), "{\"f\": 0}\n") << "a recording that crashes keeps what it had";
    ASSERT_TRUE(out.Close());
}

}  // namespace
