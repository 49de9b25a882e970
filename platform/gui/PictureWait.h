#pragma once
// TPictureWaitLimit: how long a thread waits for the metafiles it draws that are still
// playing (Pictures.h: TForeignMetafile starts playing a metafile when it is loaded).

// While one is held, the metafiles this thread draws or asks about that are still playing
// are waited for only until its end, all of them together (a page's or a report's pictures):
// those not played by then are drawn as pictures that cannot be played, their PlayError
// saying why, and are drawn whole once they have played. Limits held inside it end no later.
class TPictureWaitLimit {
public:
  explicit TPictureWaitLimit(int Milliseconds);
  ~TPictureWaitLimit();
  TPictureWaitLimit(const TPictureWaitLimit&) = delete;
  TPictureWaitLimit& operator=(const TPictureWaitLimit&) = delete;

private:
  long long FOuter;  // the limit in force before, restored at the end
};

// The usual limits: a document's pictures while it loads or runs, a page's while it is drawn
// on the screen.
constexpr int kDocumentPictureWait = 10000;
constexpr int kPagePictureWait = 3000;
