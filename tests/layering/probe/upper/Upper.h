/*
 * Defines its value inline, so several sources can include it without clashing at link time.
 */
#pragma once
inline int UpperValue() { return 2; }
