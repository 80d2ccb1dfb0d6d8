/*
 * Starts at 1920x1080, full screen, in medium quality, on monitor 1.
 */
#include "GameChoices.h"

GameChoices DefaultChoices()
{
    GameChoices choices;
    choices.device = 0;
    choices.resolution = "1920x1080";
    choices.fullscreen = true;
    choices.quality = 1;
    return choices;
}
