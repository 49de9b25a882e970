#pragma once
// The report library's built-in Chinese texts, as key=text lines.

const char* ReportResourceBlock();

// Texts of the run this program adds to the built-in ones: what a run the user cancelled says.
const char* RunResourceBlock();
