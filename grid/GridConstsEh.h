#pragma once
// The captions and messages of the grid library live in the program's one table
// (core/UserTexts.inc, the block of the data grid): SClearFilterEh, SDeleteRecordQuestion,
// SInvalidTextFormatEh, SPageOfPagesEh, STextNotFoundEh ...
#include "core/UserTexts.h"
