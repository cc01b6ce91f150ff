#pragma once
// The save record as JSON, for people: every field by name, times and volumes exact.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "save/save_record.h"

namespace save {

// The record as an ordered JSON object in record order. Floats are written as the shortest
// decimal that reads back to the same float; NaN and infinities as "NaN", "Infinity",
// "-Infinity".
nlohmann::ordered_json tojson(const SaveRecord& record);

// The record from such an object: all eleven fields, nothing else. nullopt with the reason
// in *error when a field is missing, unknown, of the wrong kind or out of range.
std::optional<SaveRecord> fromjson(const nlohmann::ordered_json& j, std::string* error);

}  // namespace save
