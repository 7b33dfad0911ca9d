/*
 * Checks that a data folder has one holder at a time. The lock lasts as long as the object TryTake
 * returns, so dropping that object frees the folder for the next take. When a take fails, the
 * string passed in says why: it names the process holding the lock, or gives the reason the folder
 * cannot be locked.
 */
#include "engine/core/DataFolderLock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Orbel::DataFolderLock;

namespace {

fs::path MakeFolder() {
    std::string pattern = (fs::temp_directory_path() / "huddle-lock-XXXXXX").string();
    // mkdtemp writes the final name into its argument, so it gets a writable copy ending in a
    // null.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    EXPECT_NE(::mkdtemp(buffer.data()), nullptr);
    return buffer.data();
}

TEST(DataFolderLock, OneHolderAtATimeNamedToTheOthersAndFreedWithIt) {
    const fs::path folder = MakeFolder();
    std::string holder;
    auto first = DataFolderLock::TryTake(folder.string(), holder);
    ASSERT_TRUE(first) << holder;
    // Each take opens the file anew, so a second one is refused even in the same process.
    auto second = DataFolderLock::TryTake(folder.string(), holder);
    EXPECT_FALSE(second);
    EXPECT_EQ(holder, "process " + std::to_string(::getpid()));
    first.reset();
    auto again = DataFolderLock::TryTake(folder.string(), holder);
    EXPECT_TRUE(again) << holder;
    again.reset();
    fs::remove_all(folder);
}

TEST(DataFolderLock, AFolderThatCannotHoldTheLockSaysWhy) {
    const fs::path folder = MakeFolder();
    // A file where the data folder should be.
    const fs::path notAFolder = folder / "prefs";
    {
        std::FILE* f = std::fopen(notAFolder.c_str(), "w");
        ASSERT_TRUE(f);
        std::fclose(f);
    }
    std::string holder;
    EXPECT_FALSE(DataFolderLock::TryTake(notAFolder.string(), holder));
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(holder.rfind("cannot lock: ", 0), 0u) << holder;
    fs::remove_all(folder);
}

}  // namespace
