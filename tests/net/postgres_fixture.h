#pragma once
// A PostgreSQL server of the test binary's own: initdb into a fresh folder
// and a server that listens only on a Unix socket in that folder, stopped and
// removed at the end. The PostgreSQL server refuses to run as root, so a
// test run as root (CI) runs it as the user nobody, in a folder nobody owns.
// Each test takes a fresh database of it; one server serves the whole binary.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace pgtest {

class Cluster {
  public:
    // The binary's server, started at its first use and stopped as the binary exits; skip()
    // says why there is none.
    static Cluster& shared() {
        static Cluster cluster;
        return cluster;
    }
    bool running() const { return running_; }
    const std::string& skip() const { return skip_; }

    // A connection string of a new, empty database.
    std::string newDatabase() {
        std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
        exec("CREATE DATABASE " + name);
        return uri(name);
    }
    std::string uri(const std::string& database) const {
        return "postgresql:///" + database + "?host=" + dir_.string() + "&user=scooter";
    }
    // Runs SQL as the database's owner; the error text, empty on success.
    std::string exec(const std::string& sql, const std::string& database = "postgres") const {
        PGconn* c = PQconnectdb(uri(database).c_str());
        std::string error;
        if (PQstatus(c) != CONNECTION_OK) {
            error = PQerrorMessage(c);
        } else {
            PGresult* r = PQexec(c, sql.c_str());
            auto s = PQresultStatus(r);
            if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) error = PQerrorMessage(c);
            PQclear(r);
        }
        PQfinish(c);
        return error;
    }
    // The first column of the first row of a query, empty when there is none.
    std::string value(const std::string& sql, const std::string& database) const {
        PGconn* c = PQconnectdb(uri(database).c_str());
        std::string out;
        PGresult* r = PQexec(c, sql.c_str());
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) out = PQgetvalue(r, 0, 0);
        PQclear(r);
        PQfinish(c);
        return out;
    }

    // Stops the server as a crash would (no shutdown checkpoint) and starts it again.
    bool stop() { return ctl({"-m", "immediate", "stop"}); }
    bool start() {
        return ctl({"-l", (dir_ / "server.log").string(), "-t", "60", "-o",
                    "-k " + dir_.string() +
                        " -c listen_addresses= -c fsync=off -c full_page_writes=off "
                        "-c max_connections=200",
                    "start"});
    }

    ~Cluster() {
        if (running_) ctl({"-m", "immediate", "stop"});
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

  private:
    Cluster() {
        bin_ = findBin();
        if (bin_.empty()) {
            skip_ = "no PostgreSQL server here (install Debian's postgresql package)";
            return;
        }
        // Short: a Unix socket's path has room for about a hundred bytes.
        std::string pattern = "/tmp/pg-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            skip_ = "cannot make a folder for PostgreSQL";
            return;
        }
        dir_ = pattern;
        if (geteuid() == 0) {
            // The server's own user is nobody: it owns the folder, and reads nothing else.
            asUser_ = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                       "--"};
            if (chown(dir_.c_str(), 65534, 65534) != 0 || access(asUser_[0].c_str(), X_OK) != 0) {
                skip_ = "cannot hand a folder to the user nobody for PostgreSQL";
                return;
            }
        }
        if (!runLogged({(bin_ / "initdb").string(), "-D", (dir_ / "data").string(), "-U", "scooter",
                        "-A", "trust", "-E", "UTF8", "--no-locale", "--no-sync"})) {
            skip_ = "initdb failed (see " + (dir_ / "initdb.log").string() + ")";
            return;
        }
        running_ = start();
        if (!running_)
            skip_ = "the PostgreSQL server did not start (see its log in " + dir_.string() + ")";
    }

    static std::filesystem::path findBin() {
        std::vector<std::filesystem::path> found;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
            if (std::filesystem::exists(e.path() / "bin" / "initdb")) found.push_back(e.path());
        if (found.empty()) return {};
        // The newest version's, by number.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return std::atoi(a.filename().c_str()) < std::atoi(b.filename().c_str());
        });
        return found.back() / "bin";
    }

    bool ctl(std::vector<std::string> args) {
        args.insert(args.begin(),
                    {(bin_ / "pg_ctl").string(), "-D", (dir_ / "data").string(), "-w", "-s"});
        return runLogged(args);
    }

    // Runs a PostgreSQL program as its user, its output appended to a log in the folder.
    bool runLogged(std::vector<std::string> args) {
        args.insert(args.begin(), asUser_.begin(), asUser_.end());
        std::string log = (dir_ / "initdb.log").string();
        pid_t pid = fork();
        if (pid == 0) {
            int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            int null = ::open("/dev/null", O_RDONLY);
            if (null >= 0) dup2(null, 0);
            if (chdir(dir_.c_str()) != 0) _exit(126);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::filesystem::path bin_, dir_;
    std::vector<std::string> asUser_;
    bool running_ = false;
    std::string skip_;
    int databases_ = 0;
};

}  // namespace pgtest

// In a test: skips, saying why, when there is no PostgreSQL to test against.
#define SKIP_WITHOUT_POSTGRES()                                                 \
    do {                                                                        \
        if (!pgtest::Cluster::shared().running())                               \
            GTEST_SKIP() << "PostgreSQL: " << pgtest::Cluster::shared().skip(); \
    } while (0)
