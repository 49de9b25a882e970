#pragma once
// The report unit: this header includes the headers of its parts, so an include of it gives
// the whole object model. A file that needs a part includes that part's header.
//
// The parts: frxComponent.h (the object tree's base, dialog components and controls),
// frxView.h (views), frxBands.h (bands), frxPages.h (pages), frxDBSet.h (data sets and a
// report's data-set list), frxOptions.h (the report's options), frxStyles.h (frames and
// styles) and frxReport.h (the report).
//
// A report is a tree of TfrxComponent objects (the report, its pages, bands and views) that
// the .fr3 serializer (frxXMLSerializer.h) reads and writes by the published properties of
// each class.
#include "report/model/frxBands.h"
#include "report/model/frxComponent.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxOptions.h"
#include "report/model/frxPages.h"
#include "report/model/frxReport.h"
#include "report/model/frxStyles.h"
#include "report/model/frxView.h"
