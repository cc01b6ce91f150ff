// A store whose every call first waits for something: a load test's slow
// database (a sleep), or a test's database that answers only when let
// (a gate). Each call is handed on to the real store, whose error it shows.

#include <utility>

#include "server/store.h"

namespace server {

namespace {

// Wraps one store and sends its calls through pass(), apart from describe() and shared(), which
// answer at once. It takes no lock and pass() writes error_, so calls on one object must not
// overlap.
class DelayedStore final : public Store {
  private:
    // Owned, and not null when built through delayed(); the methods use it without a check.
    std::unique_ptr<Store> inner_;
    // Runs on the calling thread, once for each call that goes through pass(), and blocks that
    // call until it returns. It must hold a callable: an empty std::function throws
    // std::bad_function_call when invoked.
    std::function<void()> before_;

    // Defined before its callers, which return what it deduces.
    template <class F>
    auto pass(F&& call) {
        // The wait comes before the real store is touched. If it throws, the inner call is not
        // made and error_ keeps its earlier text.
        before_();
        // Kept in a local because the error can be read only after the call has run, yet the
        // result must still be returned. It follows that the callable may not return void;
        // retire() works round this.
        auto result = call();
        // Copied after successes as well as failures, so error_ follows whatever the inner store
        // reports at that moment.
        error_ = inner_->error();
        return result;
    }

  public:
    DelayedStore(std::unique_ptr<Store> inner, std::function<void()> before)
        : inner_(std::move(inner)), before_(std::move(before)) {}

    // Bypasses pass(): this method is const, while pass() writes error_, and a description need
    // not wait for the gate.
    std::string describe() const override { return inner_->describe(); }
    bool find(const engine::net::Token& token, std::optional<Account>& account) override {
        // Capturing by reference is sound here and in the methods below, because pass() runs the
        // lambda before it returns. The inner store therefore writes straight into the caller's
        // account, which stays untouched during the wait.
        return pass([&] { return inner_->find(token, account); });
    }
    std::optional<Account> create(const engine::net::Token& token,
                                  const std::string& name) override {
        return pass([&] { return inner_->create(token, name); });
    }
    bool rename(std::int64_t account, const std::string& name) override {
        return pass([&] { return inner_->rename(account, name); });
    }
    bool post(std::int64_t account, int board, std::int64_t score) override {
        return pass([&] { return inner_->post(account, board, score); });
    }
    std::optional<engine::net::BoardPage> page(std::int64_t account, int board,
                                               size_t rows) override {
        return pass([&] { return inner_->page(account, board, rows); });
    }
    bool keepRun(std::int64_t account, int board, std::int64_t score,
                 std::span<const std::uint8_t> replay) override {
        // The replay is handed on as a view, not copied, so the caller's bytes must stay alive and
        // unchanged through the wait as well as the inner call. The same holds for the spans in
        // publish() and postLevel().
        return pass([&] { return inner_->keepRun(account, board, score, replay); });
    }
    std::optional<std::vector<KeptRun>> runs(int board, size_t rows) override {
        return pass([&] { return inner_->runs(board, rows); });
    }
    std::optional<std::vector<KeptRun>> runsAt(int board, std::int64_t score,
                                               std::int64_t except) override {
        return pass([&] { return inner_->runsAt(board, score, except); });
    }
    std::optional<std::int64_t> levelCount(std::int64_t account) override {
        return pass([&] { return inner_->levelCount(account); });
    }
    bool publish(std::int64_t account, const Digest& level, const std::string& name,
                 std::int64_t ms, std::span<const std::uint8_t> file,
                 std::span<const std::uint8_t> replay, bool& fresh) override {
        // The inner store alone sets fresh; nothing is written to it here, so its meaning after a
        // failed call is whatever that store gives it.
        return pass([&] { return inner_->publish(account, level, name, ms, file, replay, fresh); });
    }
    std::optional<LevelPage> browse(engine::net::LevelOrder order, size_t offset,
                                    size_t rows) override {
        return pass([&] { return inner_->browse(order, offset, rows); });
    }
    bool levelFile(const Digest& level, bool play, std::optional<std::vector<std::uint8_t>>& file,
                   engine::net::LevelInfo& info) override {
        return pass([&] { return inner_->levelFile(level, play, file, info); });
    }
    bool postLevel(std::int64_t account, const Digest& level, std::int64_t ms,
                   std::span<const std::uint8_t> replay) override {
        return pass([&] { return inner_->postLevel(account, level, ms, replay); });
    }
    std::optional<engine::net::LevelBoard> levelPage(std::int64_t account, const Digest& level,
                                                     size_t rows) override {
        return pass([&] { return inner_->levelPage(account, level, rows); });
    }
    std::optional<std::vector<KeptRun>> levelRuns(const Digest& level, size_t rows) override {
        return pass([&] { return inner_->levelRuns(level, rows); });
    }
    std::optional<std::vector<KeptRun>> levelRunsAt(const Digest& level, std::int64_t score,
                                                    std::int64_t except) override {
        return pass([&] { return inner_->levelRunsAt(level, score, except); });
    }
    // Answered without the wait, like describe(), and leaves error_ alone.
    bool shared() const override { return inner_->shared(); }
    std::optional<std::int64_t> enlist(const std::string& address,
                                       const engine::net::PublicKey& key) override {
        return pass([&] { return inner_->enlist(address, key); });
    }
    bool report(std::int64_t server, const ServerLoad& load) override {
        return pass([&] { return inner_->report(server, load); });
    }
    void retire(std::int64_t server) override {
        // The inner retire() returns nothing, but pass() has to store a result, so the lambda
        // supplies a true that is then dropped. The wait and the copying of the error still
        // happen.
        pass([&] {
            inner_->retire(server);
            return true;
        });
    }
    bool enqueue(std::int64_t server, std::int64_t account, std::int32_t variant,
                 const std::string& name) override {
        return pass([&] { return inner_->enqueue(server, account, variant, name); });
    }
    bool dequeue(std::int64_t server, std::int64_t account) override {
        return pass([&] { return inner_->dequeue(server, account); });
    }
    std::optional<Match> match(std::int64_t server, std::int32_t variant, size_t roomSize,
                               double waitSeconds, std::uint64_t room) override {
        // waitSeconds goes on unchanged: time spent in before_ is not subtracted from it, so a 2
        // second delay comes on top of whatever the inner store does with the value.
        return pass([&] { return inner_->match(server, variant, roomSize, waitSeconds, room); });
    }
    std::optional<std::vector<Seat>> seats(std::int64_t server) override {
        return pass([&] { return inner_->seats(server); });
    }
    bool issue(std::int64_t account, const Digest& ticket) override {
        return pass([&] { return inner_->issue(account, ticket); });
    }
    std::optional<std::uint64_t> redeem(std::int64_t server, std::int64_t account,
                                        const Digest& ticket) override {
        return pass([&] { return inner_->redeem(server, account, ticket); });
    }
    std::optional<std::vector<ServerStatus>> servers() override {
        return pass([&] { return inner_->servers(); });
    }
    std::optional<std::int64_t> claim(std::int64_t server, std::int64_t account) override {
        return pass([&] { return inner_->claim(server, account); });
    }
    std::optional<std::vector<Eviction>> evictions(std::int64_t server) override {
        return pass([&] { return inner_->evictions(server); });
    }
};

}  // namespace

// Takes ownership of inner. A null store comes back as null and before is never called, so a
// caller can wrap the result of a failed open directly and test for null once.
std::unique_ptr<Store> delayed(std::unique_ptr<Store> inner, std::function<void()> before) {
    if (!inner) return nullptr;
    return std::make_unique<DelayedStore>(std::move(inner), std::move(before));
}

}  // namespace server
