/*
 * Supplies the constant 5 using only its own folder's header.
 */
#include "layered/stray/Stray.h"

int StrayValue() { return 5; }
