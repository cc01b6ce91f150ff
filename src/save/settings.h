#pragma once
// Volume and control settings as a record of their own. Declared beside the save record
// for the file format's record family; nothing creates, stores or reads one.

namespace save {

struct settings {
    float music = 0;  // music volume, decibels
    float sound = 0;  // sound-effect volume, decibels
    float sens = 0;   // control sensitivity, unitless
};

}  // namespace save
