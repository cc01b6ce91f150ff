#pragma once
// For code that rebuilds records from stored forms (the file reader, the JSON tool): a
// stored record may carry no best-time array, which the record's own operations never make.

#include <memory>

#include "save/warehouse.h"

namespace save {

struct scoreaccess {
    // Gives w the array a (null: none).
    static void set(warehouse& w, std::shared_ptr<warehouse::scorearray> a) {
        w.score_ = std::move(a);
    }
};

}  // namespace save
