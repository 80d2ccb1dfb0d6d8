#ifndef GALVORANCE_STARTENVIRONMENT_H
#define GALVORANCE_STARTENVIRONMENT_H

#include <vector>

// Notes the environment the launcher was started with, before the toolkit
// starts and sets variables for itself: the game gets these as they were.
void NoteStartEnvironment();

// The environment for the game's start on Unix, "NAME=value" entries ending
// in a null: the launcher's, with the toolkit's variables as they were at the
// start, every other entry as it is and where it is. (On Windows the game
// inherits the launcher's environment, in which wxMSW sets nothing.)
std::vector<char*> GameEnvironment();

#endif // GALVORANCE_STARTENVIRONMENT_H
