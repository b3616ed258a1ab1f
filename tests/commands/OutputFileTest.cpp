// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "tests/ScratchFolder.h"
#include "commands/OutputFile.h"

using namespace tsc;

namespace {

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.' || std::string(entry->d_name).find(".part") != std::string::npos)
            names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

struct stat StatOf(const std::string& path, bool follow = true)
{
    struct stat s {};
    EXPECT_EQ(follow ? stat(path.c_str(), &s) : lstat(path.c_str(), &s), 0) << path;
    return s;
}

// What the file was, what became of it, and nothing left beside it.
TEST(OutputFile, WrittenWholeAndOnlyOverRegularFiles)
{
    TScratchFolder scratch;
    const std::string folder = scratch.Path();
    const mode_t mask = umask(022);

    // A new name: created under the umask.
    const std::string fresh = folder + "/new.csv";
    EXPECT_EQ(WriteFileWhole(fresh, "a,b\n"), "");
    EXPECT_EQ(ReadFile(fresh), "a,b\n");
    EXPECT_EQ(StatOf(fresh).st_mode & 0777, 0644u);

    // An old file: replaced, its permissions kept.
    const std::string old = scratch.Write("old.csv", "an old table that is longer\n");
    chmod(old.c_str(), 0600);
    EXPECT_EQ(WriteFileWhole(old, "new\n"), "");
    EXPECT_EQ(ReadFile(old), "new\n");
    EXPECT_EQ(StatOf(old).st_mode & 0777, 0600u);

    // Through a link: the file it names is replaced, the link stays a link.
    const std::string link = folder + "/link.csv";
    ASSERT_EQ(symlink(old.c_str(), link.c_str()), 0);
    EXPECT_EQ(WriteFileWhole(link, "through\n"), "");
    EXPECT_TRUE(S_ISLNK(StatOf(link, false).st_mode));
    EXPECT_EQ(ReadFile(old), "through\n");

    // A FIFO is written into and stays a FIFO.
    const std::string fifo = folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = ReadFile(fifo); });
    EXPECT_EQ(WriteFileWhole(fifo, "into the pipe\n"), "");
    reader.join();
    EXPECT_EQ(received, "into the pipe\n");
    EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode));

    // Devices are written into, never replaced; a full one says so.
    EXPECT_EQ(WriteFileWhole("/dev/null", "gone\n"), "");
    EXPECT_TRUE(S_ISCHR(StatOf("/dev/null").st_mode));
    EXPECT_EQ(WriteFileWhole("/dev/full", "no room\n"), "No space left on device");
    EXPECT_TRUE(S_ISCHR(StatOf("/dev/full").st_mode));

    // Refused: a folder, a link to nothing, a name in no folder.
    EXPECT_EQ(WriteFileWhole(folder, "x"), "Is a directory");
    const std::string dangling = folder + "/dangling.csv";
    ASSERT_EQ(symlink((folder + "/nowhere/x.csv").c_str(), dangling.c_str()), 0);
    EXPECT_NE(WriteFileWhole(dangling, "x"), "");
    EXPECT_EQ(WriteFileWhole(folder + "/nowhere/x.csv", "x"), "No such file or directory");

    EXPECT_EQ(Names(folder).size(), 5u) << "a temporary file was left behind";
    umask(mask);
}

// A write cut short (here by a file-size limit, as by a full disk) leaves the
// old file whole, says the system's reason and leaves no partial file.
TEST(OutputFile, AFailedWriteKeepsTheOldFile)
{
    TScratchFolder scratch;
    const std::string old = scratch.Write("table.csv", "the old table\n");
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string why = WriteFileWhole(old, std::string(100000, 'x'));
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(why, "File too large");
    EXPECT_EQ(ReadFile(old), "the old table\n");
    EXPECT_EQ(Names(scratch.Path()), std::vector<std::string>{"table.csv"}) << "a temporary file was left behind";
}

} // namespace
