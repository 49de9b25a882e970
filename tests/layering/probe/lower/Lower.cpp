// The library's own subfolder is its own: this include passes.
#include "lower/deep/Deep.h"

int LowerValue() { return DeepValue(); }
