/*
 * Does nothing, so check boxes keep the toolkit's own mark.
 */
#include "CheckMark.h"

void UseBitmapCheckMark()
{
}
