// A writer killed at random moments (SIGKILL, so nothing is cleaned up) must always leave a
// save file holding one complete record that it wrote.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "save/savefile.h"
#include "tempfolder.h"

namespace {

// Record number n; the name's length varies so consecutive files differ in size, which is
// what makes a torn in-place write detectable.
save::SaveRecord numbered(std::int32_t n) {
    save::SaveRecord w;
    w.coins = n;
    w.name =
        std::string(static_cast<std::size_t>(1 + (n * 37) % 200), static_cast<char>('a' + n % 26));
    w.upgrades.energy = n % 6;
    w.upgrades.suspension = (n / 6) % 6;
    w.setVolumes(-static_cast<float>(n % 80), static_cast<float>(n) / 3);
    for (int i = 0; i < save::SaveRecord::kLevelCount; ++i)
        if (!w.setBestTime(static_cast<float>(n) + static_cast<float>(i) / 16, i)) std::abort();
    return w;
}

TEST(KillWhileWriting, FileAlwaysHoldsOneWrittenRecord) {
    savetest::tempfolder dir;
    const auto file = save::savepath(dir.path());
    ASSERT_TRUE(save::writesavefile(file, numbered(0), nullptr));
    std::mt19937 rng(7031);
    std::int32_t next = 1;
    for (int kill = 0; kill < 30; ++kill) {
        const std::int32_t first = next;
        next += 100000;  // each child writes from its own range
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(started[0]);
            for (std::int32_t n = first; n < first + 100000; ++n) {
                if (!save::writesavefile(file, numbered(n), nullptr)) ::_exit(2);
                if (n == first) {  // tell the parent a write of this child is in place
                    char c = 1;
                    if (::write(started[1], &c, 1) != 1) ::_exit(3);
                    ::close(started[1]);
                }
            }
            ::_exit(0);
        }
        ::close(started[1]);
        // Kill at a random moment after the first write, however loaded the machine is.
        char c = 0;
        ASSERT_EQ(::read(started[0], &c, 1), 1);
        ::close(started[0]);
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 8000)(rng));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: " << status;

        const auto r = save::readsavefile(file);
        ASSERT_EQ(r.status, save::readstatus::ok) << "after kill " << kill << ": " << r.error;
        const std::int32_t n = r.record->coins;
        ASSERT_LT(n, next);
        ASSERT_EQ(*r.record, numbered(n)) << "record " << n << " is mixed with another";
        EXPECT_GE(n, first) << "after kill " << kill << ": this writer's first record is gone";
    }
}

}  // namespace
