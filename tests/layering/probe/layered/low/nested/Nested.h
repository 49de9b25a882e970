/*
 * Declares the nested folder's value and includes nothing itself.
 */
#pragma once
int NestedValue();
