#pragma once
// Private to platform/gui/metafile: metafiles drawn for a window's paint, from images the
// background workers draw them into.
//
// A window's paint runs on the user-interface thread, and a metafile's play may take seconds
// (its bound is 50 ms of work for each kilobyte of the file): a designer, a picture box or a
// preview that played its pictures there would stop every window for that long, at every paint.
// So a window's paint never plays one. It asks here for the picture's image at the size it is
// drawn (the part in view and as much again around it, when the whole would be too large):
// a finished image is drawn at once; otherwise a worker is given the play, the paint shows the
// picture's first look (its last image at another size, stretched, else nothing), and the
// window is repainted when the worker's image is finished; a drawing whose every waiting
// window went stops at its next record. These are the workers' image cache's rules
// (gui/WorkerImages.h), which the previews' pages follow too. The play on the worker is the play
// every device gets, charged before each drawing and ended at the picture's bound; a picture
// drawn past it is named by its records (OverBound) as anywhere else.
#include <QtCore/QRectF>

#include <memory>

class QPainter;
class TMetafileRecords;

// Draws Records stretched into Target on a window's paint (the painter on pixels, the calling
// thread in a window's paint): from its image, or its first look while a worker draws it. False
// when the painter is no window's paint, which the caller plays onto itself.
bool DrawMetafileForWindow(QPainter& Painter, const QRectF& Target, const std::shared_ptr<const TMetafileRecords>& Records);

// For tests: how many pictures' images are kept or being drawn, and forgetting them all (their
// drawings in flight dropped).
int MetafileWindowImagesKept();
void ForgetMetafileWindowImages();
