/*
 * Does nothing, so no font loading starts ahead of need.
 */
#include "FontLoading.h"

void StartLoadingFonts()
{
}
