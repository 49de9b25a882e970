#pragma once
// Whether the toolkit is torn down: the process is on its way out after main, past the point
// where the toolkit's own statics go (Application.cpp). A control destroyed then, kept in static
// storage by its host, leaves its widget to the process's end instead of deleting it into a
// toolkit that is no more.
namespace gui_glue {
bool ToolkitGone();
}  // namespace gui_glue
