#ifndef GALVORANCE_FONTLOADING_H
#define GALVORANCE_FONTLOADING_H

// Once the toolkit runs, before the first window: starts setting up the fonts
// where that can go on beside the theme loading.
void StartLoadingFonts();

#endif // GALVORANCE_FONTLOADING_H
