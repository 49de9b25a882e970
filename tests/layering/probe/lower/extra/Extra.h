/*
 * Declares the extra folder's value without including any other header.
 */
#pragma once
int ExtraValue();
