/*
 * Runs keepPrivate on a real temporary tree and reads the modes back: first for new folders, then
 * for existing entries opened up with chmod, and last for a path that cannot be made.
 */
#include "host/src/lib/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

namespace host {
namespace {

namespace fs = std::filesystem;

// lstat reports on a link itself, and the mask drops the file type bits.
mode_t modeOf(const fs::path& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// An older version left the saves readable by every user; the next start takes that back.
TEST(PrivateFolder, MadePrivateAndTightenedThroughout) {
    // The process id keeps parallel runs apart, and the removal clears what an earlier run left.
    auto top = fs::temp_directory_path() / ("sj-private-" + std::to_string(getpid()));
    fs::remove_all(top);
    fs::create_directories(top);
    auto app = top / "data" / "com.emberlane.game";
    ASSERT_EQ(keepPrivate(app / "webview"), std::nullopt);
    EXPECT_EQ(modeOf(top / "data"), 0700u) << "a missing parent is made private too";
    EXPECT_EQ(modeOf(app), 0700u);
    EXPECT_EQ(modeOf(app / "webview"), 0700u);

    auto storage = app / "webview" / "localstorage";
    fs::create_directories(storage);
    // Set explicitly, since the mode of a new entry depends on the umask.
    chmod(storage.c_str(), 0755);
    std::ofstream(storage / "scorvane_game_0.localstorage") << "saves";
    chmod((storage / "scorvane_game_0.localstorage").c_str(), 0644);
    auto outside = top / "outside";
    std::ofstream(outside) << "not the game's";
    chmod(outside.c_str(), 0644);
    fs::create_symlink(outside, storage / "link");
    chmod(app.c_str(), 0755);

    ASSERT_EQ(keepPrivate(app), std::nullopt);
    EXPECT_EQ(modeOf(app), 0700u);
    EXPECT_EQ(modeOf(storage), 0700u);
    EXPECT_EQ(modeOf(storage / "scorvane_game_0.localstorage"), 0600u);
    EXPECT_EQ(modeOf(outside), 0644u) << "a link's target is not the game's to change";

    std::ofstream(top / "file") << "x";
    // The parent is a regular file: mkdir on it gives EEXIST, which passes, and mkdir below it
    // then fails with the path in the message.
    auto refused = keepPrivate(top / "file" / "below");
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find("file"), std::string::npos);
    fs::remove_all(top);
}

}  // namespace
}  // namespace host
