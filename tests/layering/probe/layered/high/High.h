/*
 * Declares the high value without exposing the low header it rests on.
 */
#pragma once
int HighValue();
