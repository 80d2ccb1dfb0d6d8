#include "FontLoading.h"

#include <pango/pangocairo.h>

// Pango sets up fontconfig on a thread of its own as soon as its font map
// exists, beside GTK loading its theme, which takes longer; the first text
// would wait for it. Measured side by side, starting it here takes some 10 %
// off the time to the mapped window.
void StartLoadingFonts()
{
    pango_cairo_font_map_get_default();
}
