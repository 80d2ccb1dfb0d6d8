/*
 * Leaves the choice of display backend to the toolkit.
 */
#include "Backend.h"

void ChooseBackend()
{
}
