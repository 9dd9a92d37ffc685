// PaintComplete: the end-of-level screen. The level shows it by activating its object; its
// reward, decline and return to the map are added with the map's transitions.
#include "map/paint_complete.h"
