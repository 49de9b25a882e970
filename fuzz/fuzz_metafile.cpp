// The metafile players on their own. The first byte chooses what the rest is:
//   0, 1  a WMF, an EMF, played by the player process and rendered by the toolkit at two sizes;
//   2     what a player answers (a player that echoes the metafile it is asked to play), read
//         and rendered;
//   3     the same answer from a player that then dies;
//   4     the start of an answer from a player that then waits past its time;
//   5     WMF text bytes (the next byte is the font's character set) as SVG character data,
//         which must be well-formed XML;
//   6     a WMF whose SAVEDC state is set again: the records it holds stay, in order;
//   7     what a player answers, read and rebuilt by the program's side: a drawing taken is
//         rebuilt as it is written (a second rebuilding changes nothing), refers to nothing
//         outside itself, and renders.
// The program's side of the player must survive every one; the player's own faults (the
// libraries that play metafiles) end only the player. KELM_FUZZ_METAFILE_MODE=<n> in the
// environment reads every input as mode n (its first byte then chooses nothing), so one mode
// gets all the runs.
#include "FuzzSupport.h"

#include "gui/MetafilePlayer_p.h"
#include "gui/MetafileProcess_p.h"
#include "gui/MetafileSvg.h"
#include "gui/player/MetafileConvert.h"

#include <QtCore/QXmlStreamReader>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <cstdlib>

namespace {

// A player's start that reads the request's line, leaving the metafile's length in $n.
const String kEcho = "read -r kmp play kind n; ";

void Play(const TBytes& Bytes, bool Enhanced) {
  TMetafilePlayer player(Bytes, Enhanced);
  player.Image(QSize(64, 48));
  player.Image(QSize(7, 300));
}

void PlayWith(const TBytes& Bytes, std::vector<String> Command, int WallMilliseconds) {
  TMetafilePlayerProcess& how = MetafilePlayerProcess();
  const TMetafilePlayerProcess saved = how;
  how.Command = std::move(Command);
  how.WallMilliseconds = WallMilliseconds;
  how.AnswerBytes = 1 << 20;
  TMetafilePlayer::ForgetPlayed();
  Play(Bytes, false);
  how = saved;
}

void CheckText(std::string_view Bytes, int Charset) {
  const std::string svg = WmfTextToSvg(Bytes, Charset);
  QXmlStreamReader xml(QByteArray("<t>") + QByteArray(svg.data(), qsizetype(svg.size())) + "</t>");
  while (!xml.atEnd()) xml.readNext();
  if (xml.hasError()) std::abort();
}

void CheckSaveDc(std::string_view Bytes) {
  const std::string out = WithStateAfterSaveDc(Bytes);
  // Records are only added: the input's bytes after the header come back in order.
  std::size_t at = 0;
  for (char c : Bytes.substr(std::min<std::size_t>(Bytes.size(), 40))) {
    at = out.find(c, at);
    if (at == std::string::npos) std::abort();
    ++at;
  }
}

void CheckAnswer(std::string_view Answer) {
  TMetafileSvg played;
  if (!AcceptMetafileAnswer(Answer, played) || !played.Error.empty()) return;
  String why;
  if (RebuildMetafileSvg(played.Svg, why) != played.Svg || !why.empty()) std::abort();
  // Every reference left is a fragment or an image's data.
  QXmlStreamReader xml(QByteArray::fromStdString(played.Svg));
  while (!xml.atEnd())
    if (xml.readNext() == QXmlStreamReader::StartElement)
      for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == u"href" && !a.value().startsWith(u'#') && !a.value().startsWith(u"data:image/")) std::abort();
  if (xml.hasError()) std::abort();
  QSvgRenderer renderer(QByteArray::fromStdString(played.Svg));
  QImage image(32, 24, QImage::Format_ARGB32_Premultiplied);
  image.fill(0);
  QPainter painter(&image);
  renderer.render(&painter);
}

}  // namespace

KELM_FUZZ_TARGET({
  static const int forced = [] {
    const char* m = std::getenv("KELM_FUZZ_METAFILE_MODE");
    return m && *m ? std::atoi(m) : -1;
  }();
  if (Size < 1) return 0;
  const std::uint8_t mode = forced >= 0 ? std::uint8_t(forced) : Data[0];
  const TBytes rest(Data + 1, Data + Size);
  const std::string_view text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  switch (mode % 8) {
    case 0: Play(rest, false); break;
    case 1: Play(rest, true); break;
    case 2: PlayWith(rest, {"sh", "-c", kEcho + "head -c \"$n\""}, 3000); break;
    case 3: PlayWith(rest, {"sh", "-c", kEcho + "head -c \"$n\"; kill -KILL $$"}, 3000); break;
    case 4: PlayWith(rest, {"sh", "-c", kEcho + "head -c 32; exec sleep 5"}, 100); break;
    case 5:
      if (!text.empty()) CheckText(text.substr(1), std::uint8_t(text[0]));
      break;
    case 6: CheckSaveDc(text); break;
    case 7: CheckAnswer(text); break;
  }
  return 0;
})
