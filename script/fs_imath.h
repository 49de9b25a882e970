#pragma once
// The system library's sine and cosine of a double: the 80-bit routine's answer rounded to a
// double, as Sin and Cos have always answered, but worked out in doubles wherever the doubles
// decide that rounding (nearly always), and by the 80-bit routine where they do not. The sine
// and cosine of an angle are worked out together, and the thread keeps the last angle's pair.

// Whether the double way decides the answer for X: false for arguments it does not take (not
// finite, tiny, beyond a million) and where its answer lies too near the midpoint between two
// doubles; then *Result is untouched and the caller asks the 80-bit routine.
bool fsSinOfDouble(double X, double* Result);
bool fsCosOfDouble(double X, double* Result);
