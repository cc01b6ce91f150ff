#pragma once
// For code that rebuilds records from stored forms (the file reader, the JSON tool): a
// stored record may carry no best-time array, which the record's own operations never make.

#include <memory>

#include "save/save_record.h"

namespace save {

struct BestTimesAccess {
    // Gives w the array a (null: none).
    static void set(SaveRecord& w, std::shared_ptr<SaveRecord::BestTimes> a) {
        w.bestTimes_ = std::move(a);
    }
};

}  // namespace save
