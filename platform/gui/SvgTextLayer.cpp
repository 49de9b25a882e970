#include "gui/SvgTextLayer_p.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QXmlStreamReader>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <cmath>

namespace {

// An SVG transform list: translate, scale, rotate, skewX, skewY and matrix, applied first to
// last.
QTransform ParseTransform(const QString& Text) {
  static const QRegularExpression item(QStringLiteral("(\\w+)\\s*\\(([^)]*)\\)"));
  static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
  QTransform t;
  for (auto it = item.globalMatch(Text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QString name = m.captured(1);
    std::vector<double> v;
    for (const QString& n : m.captured(2).split(separators, Qt::SkipEmptyParts)) v.push_back(n.toDouble());
    auto arg = [&](std::size_t i, double Default) { return i < v.size() ? v[i] : Default; };
    QTransform step;
    if (name == QLatin1String("translate")) step.translate(arg(0, 0), arg(1, 0));
    else if (name == QLatin1String("scale")) step.scale(arg(0, 1), arg(1, arg(0, 1)));
    else if (name == QLatin1String("rotate")) {
      step.translate(arg(1, 0), arg(2, 0));
      step.rotate(arg(0, 0));
      step.translate(-arg(1, 0), -arg(2, 0));
    } else if (name == QLatin1String("skewX")) step.shear(std::tan(arg(0, 0) * M_PI / 180), 0);
    else if (name == QLatin1String("skewY")) step.shear(0, std::tan(arg(0, 0) * M_PI / 180));
    else if (name == QLatin1String("matrix") && v.size() == 6) step = QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
    t = step * t;  // a later item applies to the drawing before an earlier one
  }
  return t;
}

// The first number of a length ("12", "12px", "12.5pt" read as its number).
double Number(const QString& Text, double Default) {
  static const QRegularExpression number(QStringLiteral("^\\s*([-+]?[0-9]*\\.?[0-9]+(?:[eE][-+]?[0-9]+)?)"));
  const QRegularExpressionMatch m = number.match(Text);
  return m.hasMatch() ? m.captured(1).toDouble() : Default;
}

}  // namespace

std::vector<TSvgText> SvgTexts(const QByteArray& Svg) {
  std::vector<TSvgText> out;
  QXmlStreamReader xml(Svg);
  std::vector<QTransform> stack{QTransform()};
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::EndElement) {
      if (stack.size() > 1) stack.pop_back();
      continue;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes a = xml.attributes();
    const QTransform here = ParseTransform(a.value(QLatin1String("transform")).toString()) * stack.back();
    if (xml.name() != QLatin1String("text")) {
      stack.push_back(here);
      continue;
    }
    TSvgText t;
    t.Transform = here;
    t.At = QPointF(Number(a.value(QLatin1String("x")).toString(), 0), Number(a.value(QLatin1String("y")).toString(), 0));
    t.Family = a.value(QLatin1String("font-family")).toString();
    t.Size = Number(a.value(QLatin1String("font-size")).toString(), 16);
    t.Weight = int(Number(a.value(QLatin1String("font-weight")).toString(), 400));
    t.Italic = a.value(QLatin1String("font-style")) == QLatin1String("italic");
    const auto anchor = a.value(QLatin1String("text-anchor"));
    t.Anchor = anchor == QLatin1String("middle") ? 1 : anchor == QLatin1String("end") ? 2 : 0;
    // Its text, nested elements' included; the element's end is read with it.
    t.Text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    if (!t.Text.trimmed().isEmpty() && t.Size > 0) out.push_back(std::move(t));
  }
  return out;
}

namespace {

// Fonts are sized in whole pixels: each text is laid out this many times larger and scaled
// back, so a size of 7.5 units stays 7.5.
constexpr double kFine = 16;

// A text laid out as the layer draws it: its font, where its baseline starts in the font's
// space, its advance, and the mapping from that space to the target's.
struct TSvgTextPlace {
  QFont Font;
  QPointF At;
  double Width = 0;
  QTransform ToTarget;
};

// The renderer's mapping: the view box stretched into the target.
QTransform ViewBoxToTarget(const QRectF& ViewBox, const QRectF& Target) {
  return QTransform::fromTranslate(-ViewBox.x(), -ViewBox.y()) *
         QTransform::fromScale(Target.width() / ViewBox.width(), Target.height() / ViewBox.height()) *
         QTransform::fromTranslate(Target.x(), Target.y());
}

TSvgTextPlace PlaceSvgText(const TSvgText& T, const QTransform& ToTarget) {
  TSvgTextPlace p;
  p.Font = QFont(T.Family.isEmpty() ? QStringLiteral("sans-serif") : T.Family);
  p.Font.setPixelSize(std::max(1, int(std::lround(T.Size * kFine))));
  p.Font.setWeight(QFont::Weight(std::clamp(T.Weight, 1, 1000)));
  p.Font.setItalic(T.Italic);
  p.Width = QFontMetricsF(p.Font).horizontalAdvance(T.Text);
  p.At = QPointF(T.At.x() * kFine - (T.Anchor == 1 ? p.Width / 2 : T.Anchor == 2 ? p.Width : 0), T.At.y() * kFine);
  p.ToTarget = QTransform::fromScale(1 / kFine, 1 / kFine) * T.Transform * ToTarget;
  return p;
}

}  // namespace

void DrawSvgTextLayer(QPainter& Painter, const std::vector<TSvgText>& Texts, const QRectF& ViewBox, const QRectF& Target) {
  if (Texts.empty() || ViewBox.isEmpty() || Target.isEmpty()) return;
  const QTransform toTarget = ViewBoxToTarget(ViewBox, Target);
  Painter.save();
  const QTransform base = Painter.transform();
  Painter.setPen(QColor(0, 0, 0, 0));
  for (const TSvgText& t : Texts) {
    const TSvgTextPlace p = PlaceSvgText(t, toTarget);
    Painter.setTransform(p.ToTarget * base);
    Painter.setFont(p.Font);
    Painter.drawText(p.At, t.Text);
  }
  Painter.restore();
}

std::vector<QRectF> SvgTextBounds(const std::vector<TSvgText>& Texts, const QRectF& ViewBox, const QRectF& Target) {
  std::vector<QRectF> out;
  if (ViewBox.isEmpty() || Target.isEmpty()) return out;
  const QTransform toTarget = ViewBoxToTarget(ViewBox, Target);
  for (const TSvgText& t : Texts) {
    const TSvgTextPlace p = PlaceSvgText(t, toTarget);
    const QFontMetricsF metrics(p.Font);
    out.push_back(p.ToTarget.mapRect(QRectF(p.At.x(), p.At.y() - metrics.ascent(), p.Width, metrics.height())));
  }
  return out;
}
