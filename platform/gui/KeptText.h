#pragma once
// What measuring and drawing text keep to be quicker the next time: the widths and shaped lines
// of texts, the advances of characters, the pictures of texts and text cells drawn before.

// Forgets all of it; realised fonts stay. What is drawn and measured afterwards is the same,
// only measured, shaped and drawn anew. For fonts whose files changed under the same names, to
// give back the memory after a large job, and to time text drawn for the first time.
void ForgetKeptText();
