#include "StartEnvironment.h"

// wxMSW sets no variable for itself: the game gets the environment as it is.
void NoteStartEnvironment()
{
}
