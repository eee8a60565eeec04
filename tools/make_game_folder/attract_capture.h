// The capture of event 1's race that each course variant package holds for
// the front end's attract race.
#pragma once

#include <string>

namespace gamefolder {

// A race capture (WriteRaceCapture's bytes) of event 1's race as the menu's
// confirmation sets it up: race kind 0, event 1 over its laps on course 0
// with the front end's car, the chase camera; no recorded input. The reader
// takes the event, course and car records again from the tables by these
// keys. Made in this process's guest memory, whose game-state object and
// stream tables are as they were afterwards.
std::string AttractRaceCapture();

}  // namespace gamefolder
