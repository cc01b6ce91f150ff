#pragma once
// Undo and redo for the level editor. Every change is kept as the document
// before and after it: a level is a few kilobytes, so whole copies are cheaper
// to get right than an inverse for every kind of edit, and an undo can never
// drift from what the edit did.

#include <cstddef>
#include <deque>
#include <string>
#include <utility>

namespace editor {

template <class Doc>
class CommandStack {
  public:
    // At most `limit` changes are kept; the oldest go first.
    explicit CommandStack(std::size_t limit = 300) : limit_(limit < 1 ? 1 : limit) {}

    // A change was made: `what` in the player's words ("MOVE POINT"), the
    // document before and after it. A change with the same non-empty `mergeKey`
    // as the one before it (a point nudged again and again) joins it, so one
    // undo takes the whole run back. A change that changes nothing is dropped.
    void done(std::string what, Doc before, Doc after, std::string mergeKey = {}) {
        if (before == after) return;
        // The saved document lay among the changes undone: it can no longer be reached.
        if (savedAt_ > undo_.size()) savedAt_ = kNever;
        redo_.clear();
        if (!mergeKey.empty() && !undo_.empty() && undo_.back().mergeKey == mergeKey &&
            !undo_.back().sealed) {
            undo_.back().after = std::move(after);
            if (savedAt_ == undo_.size()) savedAt_ = kNever;
            return;
        }
        undo_.push_back(
            {std::move(what), std::move(before), std::move(after), std::move(mergeKey)});
        if (undo_.size() > limit_) {
            undo_.pop_front();
            if (savedAt_ == 0 || savedAt_ == kNever)
                savedAt_ = kNever;
            else
                --savedAt_;
        }
    }
    // The last change went on (a placed coin dragged into place before the
    // release): it now ends at `after`, still one change.
    void amendLast(Doc after) {
        if (undo_.empty()) return;
        if (savedAt_ == undo_.size()) savedAt_ = kNever;
        undo_.back().after = std::move(after);
    }
    // The next change starts a command of its own even with the same merge key.
    void seal() {
        if (!undo_.empty()) undo_.back().sealed = true;
    }

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // What undo / redo would do, in words; empty when nothing.
    const std::string& undoName() const { return undo_.empty() ? none_ : undo_.back().what; }
    const std::string& redoName() const { return redo_.empty() ? none_ : redo_.back().what; }

    // The document to show after taking the last change back; null when there is none.
    const Doc* undo() {
        if (undo_.empty()) return nullptr;
        redo_.push_back(std::move(undo_.back()));
        undo_.pop_back();
        redo_.back().sealed = true;
        return &redo_.back().before;
    }
    const Doc* redo() {
        if (redo_.empty()) return nullptr;
        undo_.push_back(std::move(redo_.back()));
        redo_.pop_back();
        return &undo_.back().after;
    }
    std::size_t size() const { return undo_.size(); }

    // The document as it is now was written to its file.
    void markSaved() {
        savedAt_ = undo_.size();
        seal();
    }
    // Whether the document differs from what was last saved (or loaded).
    bool dirty() const { return savedAt_ != undo_.size(); }

  private:
    struct Entry {
        std::string what;
        Doc before, after;
        std::string mergeKey;
        bool sealed = false;
    };
    static constexpr std::size_t kNever = static_cast<std::size_t>(-1);
    std::size_t limit_;
    std::deque<Entry> undo_, redo_;
    std::size_t savedAt_ = 0;  // undo_.size() when last saved; kNever once that is gone
    std::string none_;
};

}  // namespace editor
