/*
 * Declares the stray folder's value, with no tie to low or high.
 */
#pragma once
int StrayValue();
