/*
 * Declares the low value, which the high folder builds on.
 */
#pragma once
int LowValue();
