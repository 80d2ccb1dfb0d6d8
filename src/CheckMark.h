#ifndef GALVORANCE_CHECKMARK_H
#define GALVORANCE_CHECKMARK_H

// Once the toolkit runs, before the first window: where the theme draws the
// check box's mark from an SVG but ships the same picture as a bitmap, the
// bitmap.
void UseBitmapCheckMark();

#endif // GALVORANCE_CHECKMARK_H
