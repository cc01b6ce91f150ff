// The save file on a real folder: replacing it, reading it back, failures, moving an
// unreadable file aside.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "save/codec.h"
#include "save/savefile.h"
#include "tempfolder.h"

namespace {

using savetest::tempfolder;

// These tests run the save file functions against a real folder that each test creates for itself,
// so no state passes between them. The helpers work beside the save code: one builds a record from
// a name and a coin count, the other two read or plant raw bytes. A test can therefore compare the
// disk with the encoder's output, or put a broken file where the reader will look. Checks of the
// folder's listing matter as much as checks of the file, because a leftover temporary shows up
// only there.
save::SaveRecord named(std::string name, int coins = 0) {
    save::SaveRecord w;
    w.name = std::move(name);
    w.coins = coins;
    return w;
}

// Binary mode keeps the bytes exactly as stored. A path that cannot be opened gives an empty
// vector, so a missing file and an empty one look the same here.
std::vector<std::uint8_t> contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement, before
// a test reads it. An existing file is truncated first.
void put(const std::filesystem::path& p, const std::string& s) {
    std::ofstream(p, std::ios::binary) << s;
}

TEST(SaveFile, WritesTheEncodingAndReadsItBack) {
    tempfolder dir;
    const auto file = save::savepath(dir.path());
    const save::SaveRecord w = named("Ana", 12);
    std::string error;
    ASSERT_TRUE(save::writesavefile(file, w, &error)) << error;
    EXPECT_EQ(contents(file), save::encode(w));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"save.dat"});  // no temporary left

    const auto r = save::readsavefile(file);
    ASSERT_EQ(r.status, save::readstatus::ok) << r.error;
    EXPECT_EQ(*r.record, w);
}

TEST(SaveFile, ShorterRecordReplacesTheWholeFile) {
    tempfolder dir;
    const auto file = save::savepath(dir.path());
    // The first record's 200-character name makes its file the longer one. If the second write did
    // not cut the file down, the old tail would remain and the byte comparison would fail.
    ASSERT_TRUE(save::writesavefile(file, named(std::string(200, 'n')), nullptr));
    ASSERT_TRUE(save::writesavefile(file, named("n"), nullptr));
    EXPECT_EQ(contents(file), save::encode(named("n")));
}

TEST(SaveFile, ReadTellsMissingUnreadableAndIoErrorsApart) {
    tempfolder dir;
    const auto file = save::savepath(dir.path());
    EXPECT_FALSE(save::saveexists(file));
    auto r = save::readsavefile(file);
    EXPECT_EQ(r.status, save::readstatus::missing);
    // A missing file is a normal state and carries no error text, unlike the failures below.
    EXPECT_TRUE(r.error.empty());

    put(file, "not a save");
    EXPECT_TRUE(save::saveexists(file));
    r = save::readsavefile(file);
    EXPECT_EQ(r.status, save::readstatus::unreadable);
    EXPECT_NE(r.error.find(file.string() + ": expected the serialization header"),
              std::string::npos)
        << r.error;

    // Starts from a valid encoding and pads it to one byte over the limit, so the message must be
    // about size and not about the header.
    auto big = save::encode(named("x"));
    big.resize(save::kMaxSaveFileBytes + 1);
    put(file, std::string(big.begin(), big.end()));
    r = save::readsavefile(file);
    EXPECT_EQ(r.status, save::readstatus::unreadable);
    EXPECT_NE(r.error.find("larger than"), std::string::npos) << r.error;

    // A folder at the save path counts as an I/O error, not as an unreadable save.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    r = save::readsavefile(file);
    EXPECT_EQ(r.status, save::readstatus::ioerror);
    EXPECT_NE(r.error.find("not a regular file"), std::string::npos) << r.error;
}

TEST(SaveFile, FailedWriteSaysWhyAndLeavesNothingBehind) {
    tempfolder dir;
    std::string error;
    EXPECT_FALSE(save::writesavefile(dir.path() / "gone" / "save.dat", named("a"), &error));
    EXPECT_NE(error.find("cannot create " + (dir.path() / "gone").string()), std::string::npos)
        << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

    // Something that is not a file stands at the save path: the rename fails last.
    std::filesystem::create_directory(dir.path() / "save.dat");
    EXPECT_FALSE(save::writesavefile(dir.path() / "save.dat", named("a"), &error));
    EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
    // Only the folder made above remains, so the temporary was removed after the rename failed.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"save.dat"});
}

TEST(SaveFile, WriteCutShortKeepsTheOldRecord) {
    tempfolder dir;
    const auto file = save::savepath(dir.path());
    const save::SaveRecord old = named("old", 5);
    ASSERT_TRUE(save::writesavefile(file, old, nullptr));
    // In a child, a file size limit of 64 bytes makes the write of the new record fail
    // part-way, like a full disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Exceeding the limit raises SIGXFSZ, which ends a process by default. With the signal
    // ignored, the write call returns an error instead. The limit is set in a child so that the
    // rest of the test run keeps its own.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        // Exit status 0 means the write failed with the expected message. Leaving through _exit,
        // not by returning, keeps the child's copy of dir from deleting the folder the parent
        // still has to check.
        const bool ok = save::writesavefile(file, named("new", 6), &error);
        ::_exit(!ok && error.find("cannot write") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the write did not fail as expected";
    EXPECT_EQ(dir.names(), std::vector<std::string>{"save.dat"});
    const auto r = save::readsavefile(file);
    ASSERT_EQ(r.status, save::readstatus::ok) << r.error;
    EXPECT_EQ(*r.record, old);
}

TEST(SaveFile, UnreadableFileIsKeptAsideAndNeverOverwritten) {
    tempfolder dir;
    const auto file = save::savepath(dir.path());
    // 2024-01-02 03:04:05 UTC
    const auto when = std::chrono::system_clock::from_time_t(1704164645);
    std::string error;

    put(file, "first broken");
    // Passing a fixed time makes the new name predictable.
    auto aside = save::moveunreadableaside(file, &error, when);
    ASSERT_TRUE(aside) << error;
    EXPECT_EQ(*aside, dir.path() / "save.dat.unreadable-20240102T030405Z");

    put(file, "second broken");  // the same second: the first one must survive
    aside = save::moveunreadableaside(file, &error, when);
    ASSERT_TRUE(aside) << error;
    EXPECT_EQ(aside->filename(), "save.dat.unreadable-20240102T030405Z-2");

    const auto bytes = [&](const char* name) {
        auto c = contents(dir.path() / name);
        return std::string(c.begin(), c.end());
    };
    EXPECT_EQ(bytes("save.dat.unreadable-20240102T030405Z"), "first broken");
    EXPECT_EQ(bytes("save.dat.unreadable-20240102T030405Z-2"), "second broken");
    EXPECT_FALSE(save::saveexists(file));

    EXPECT_FALSE(save::moveunreadableaside(file, &error, when));  // nothing left to move
    // Both broken files have been moved by now, so a third call finds no source and must report
    // that.
    EXPECT_NE(error.find("cannot move aside"), std::string::npos) << error;

    ASSERT_TRUE(save::writesavefile(file, named("TIB"), &error)) << error;  // a fresh start
    EXPECT_EQ(save::readsavefile(file).status, save::readstatus::ok);
}

TEST(SaveFile, DeleteIsQuietWhenThereIsNoFile) {
    tempfolder dir;
    const auto file = save::savepath(dir.path());
    ASSERT_TRUE(save::writesavefile(file, named("a"), nullptr));
    std::string error;
    EXPECT_TRUE(save::deletesavefile(file, &error)) << error;
    EXPECT_FALSE(save::saveexists(file));
    // The file is already gone here, and deleting it again still counts as success.
    EXPECT_TRUE(save::deletesavefile(file, &error)) << error;
}

}  // namespace
