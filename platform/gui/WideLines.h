#pragma once
// A line as wide as several pixels drawn as one-pixel lines side by side, so that each shows
// the pen's dash pattern (the reports' dashed frames). Only the lines that can reach the
// canvas's clip box are drawn, so a line of any width costs what can be seen of it.
// Declares ShiftedLines.
class TCanvas;

// (X1 + k, Y1)-(X2 + k, Y2) for k from From to To when ShiftX, else (X1, Y1 + k)-(X2, Y2 + k),
// each drawn with MoveTo and LineTo and the canvas's pen.
void ShiftedLines(TCanvas* Canvas, int X1, int Y1, int X2, int Y2, int From, int To, bool ShiftX);
